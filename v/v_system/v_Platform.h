#pragma once

// Platform services: native file dialogs, a message box, opening an address
// with the system's default handler, the clipboard, the user's folders and the
// facts about the platform shown in the about box and sent with usage
// analytics. All texts are UTF-8. Called on the main thread.

#include <string>
#include <utility>
#include <vector>

namespace v {

/// The request of a file dialog.
struct FileDialogOptions {
    /// File types offered, each (extension without "*." or dot, description; may be empty).
    std::vector<std::pair<std::string, std::string>> filters;
    /// Proposed file name; may be empty.
    std::string fileName;
    /// Start folder; may be empty.
    std::string folder;
};

/// Modal dialog to choose one existing file; the empty text when cancelled.
std::string OpenFileDialog(const FileDialogOptions& options);
/// Modal dialog to choose a file name to save to; the empty text when cancelled.
std::string SaveFileDialog(const FileDialogOptions& options);

/// Logs title and text, then shows a modal message box with one OK button and
/// waits for it to close.
void ShowMessageBox(const std::string& title, const std::string& text);
/// Logs title and text, then shows the same message box without waiting for it: the box is a
/// process of its own, so the caller (and every frame) goes on at once.
void ShowAlert(const std::string& title, const std::string& text);

/// Opens a web address (http, https, mailto) or an existing local file with the
/// system's default handler. Other addresses are refused with a log record.
void OpenURL(const std::string& address);

/// Writes the bytes to that name in the temporary folder unless such a file
/// exists (it is deleted when the process ends), then opens it with OpenURL.
void OpenTempFile(const std::string& fileName, const std::string& bytes);

/// Reads the clipboard text with line ends turned into LF; false (text
/// unchanged) when the clipboard holds no text.
bool GetClipboardText(std::string& text);
/// Replaces the clipboard text; always true.
bool SetClipboardText(const std::string& text);
/// Whether this process put text on the window system's clipboard. Such text lives in the process
/// that put it there: at the end it must be handed to a clipboard manager, which the window
/// system's shutdown does, or it is lost.
bool ClipboardNeedsHandOver();

/// Ends the process with the code once what it wrote is out: the standard streams are flushed and
/// the files OpenTempFile made are removed. Everything else the process holds (memory, threads,
/// descriptors, the display connection) the system takes back at once; no destructor of a static
/// object runs, so whatever must be kept is saved before. A build with the leak checker looks for
/// leaks first and ends with its failure code when it finds one.
[[noreturn]] void EndProcess(int code);

std::string GetOSName();
/// "major.minor.patch" of the operating system; "Unknown" when not known.
std::string GetOSVersion();
std::string GetOSArchitecture();
int GetPlatformBits();
/// Two-letter lower-case language code of the user.
std::string GetLocale();
bool IsReleaseBuild();
void PromptForReview();
void Vibrate();
void SetEditorModeHint(bool editorMode);
/// Keeps the memory the program frees for its own later use instead of handing the top of the heap
/// back to the system at each large free. Loading, replacing or closing a large document frees and
/// takes again tens of megabytes, and memory handed back is faulted in again page by page: at
/// 10,000 controls that doubled the time of a load. The program calls it once at start, before any
/// thread; its benchmark programs do the same.
void RetainFreedMemory();

/// Base folders of the user, each ending in a separator; the empty text when
/// it cannot be found. The application joins its product name to them.
/// Settings and log files: $XDG_CONFIG_HOME, else ~/.config/.
std::string GetUserConfigFolder();
/// Documents: the user's documents folder (XDG user directory), else ~/Documents/.
std::string GetUserDocumentsFolder();
/// The folder of the running executable.
std::string GetExecutableFolder();
/// The resource folder: "resources/" next to the executable.
std::string GetResourceFolder();

} // namespace v
