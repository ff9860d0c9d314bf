/*
 * Turns requests taken from the global notification queue into native dialogs, clipboard writes
 * and a quit flag. A file request runs its dialog inside the handler, and the resulting path
 * travels back as a new ZBFileNotification that PostAnswer puts on the application's queue. Each
 * answer repeats the request's file kind and properties, since request and answer are separate
 * objects. The quit flag is atomic, so it may be set and read on different threads.
 */
#include "shell/NotificationHelperImpl.h"

#include "files/ZBFileImportNotification.h"
#include "files/ZBFileNotification.h"
#include "files/ZBFileTypes.h"

#include "v_app/v_App.h"
#include "v_settings/v_Log.h"
#include "v_system/v_Platform.h"

#include <Poco/Path.h>

#include <utility>

namespace {

// How long an answer waits for the application's queue before it is dropped.
constexpr long kPostTimeoutMillis = 100;

} // namespace

NotificationHelperImpl::NotificationHelperImpl(v::NotificationQueue* applicationQueue,
                                               std::string documentsFolder)
    : mApplicationQueue(applicationQueue), mDocumentsFolder(std::move(documentsFolder)),
      mLogger(v::GetLogger("zb.NotificationHelperImpl")) {
    mImportSubscription =
        GetNotificationQueue()->Connect(this, &NotificationHelperImpl::OnFileImportNotification);
}

NotificationHelperImpl::~NotificationHelperImpl() = default;

void NotificationHelperImpl::OnFileNotification(v::FileNotification* notification) {
    // A plain v::FileNotification carries no file kind, so it is dropped here without an answer.
    auto* request = dynamic_cast<ZBFileNotification*>(notification);
    if (request == nullptr)
        return;
    switch (request->GetAction()) {
    case v::FileNotification::OPEN: {
        // The path is posted as the dialog returned it, with no check here, so the receiver has to
        // deal with an empty one.
        const std::string path = v::OpenFileDialog(ZBFileTypes::Get(request->GetFileKind()));
        auto* answer = new ZBFileNotification(v::FileNotification::OPEN, path, request->GetFileKind());
        answer->SetProperties(request->GetProperties());
        PostAnswer(answer);
        break;
    }
    case v::FileNotification::SAVE:
    case v::FileNotification::SAVE_AS: {
        v::FileDialogOptions options;
        if (!request->GetPath().empty()) {
            // Splits the path into the dialog's two fields: "/home/a/x.txt" gives the name "x.txt"
            // and the folder "/home/a/", while a bare "x.txt" leaves the folder empty and falls to
            // the default below.
            Poco::Path folder(request->GetPath());
            options.fileName = folder.getFileName();
            folder.setFileName("");
            options.folder = folder.toString();
        }
        // A new document's request names only the file: it goes to the documents folder, not to
        // wherever the program was started.
        if (options.folder.empty())
            options.folder = mDocumentsFolder;
        const std::string path = v::SaveFileDialog(options);
        // SAVE_AS is answered as SAVE too, so the action of the answer does not tell the two
        // requests apart.
        auto* answer = new ZBFileNotification(v::FileNotification::SAVE, path, request->GetFileKind());
        answer->SetProperties(request->GetProperties());
        PostAnswer(answer);
        break;
    }
    default:
        break;
    }
}

void NotificationHelperImpl::OnClipboardNotification(v::ClipboardNotification* notification) {
    if (!notification->GetText().empty())
        v::SetClipboardText(notification->GetText());
}

void NotificationHelperImpl::OnConfigNotification(v::ConfigNotification* /*notification*/) {}

void NotificationHelperImpl::OnQuitNotification(v::QuitNotification* notification) {
    mQuit.store(notification->GetKind() == 1);
}

void NotificationHelperImpl::OnFileImportNotification(ZBFileImportNotification* /*notification*/) {}

void NotificationHelperImpl::PostAnswer(v::Notification* answer) {
    // The queue given at construction wins. Otherwise the application is looked up for each
    // answer, so it may be created after this helper.
    v::NotificationQueue* queue = mApplicationQueue;
    if (queue == nullptr) {
        if (v::App* app = v::App::GetInstance())
            queue = app->GetNotificationQueue();
    }
    if (queue == nullptr) {
        poco_warning(mLogger, "No application queue for the answer of a file request");
        // Nobody takes the answer on this path, so the reference it was created with is released
        // here. On the normal path the pointer is handed to the queue and must not be touched
        // afterwards.
        v::RefCounted::ReleaseRef(answer);
        return;
    }
    queue->PostWithTimeout(answer, kPostTimeoutMillis);
}
