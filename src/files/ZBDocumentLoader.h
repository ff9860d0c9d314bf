#pragma once

// The files layer's process-wide slot: ZBDocumentLoader::InstallAlerts (ZBDocumentAlerts below;
// messages are only logged until one is installed). The legacy import reads its settings through
// the model's ZBControlEnvironment.

#include "document/ZBDocument.h"
#include "model/ZBControl.h"
#include "v_base/v_Color.h"
#include "v_base/v_Rectangle.h"

#include <Poco/Logger.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace Poco::XML {
class Element;
}

/// Where the document loader's messages for the user go. The application shows them in its own
/// alerts, which never wait for the user; while none is installed they are only logged.
class ZBDocumentAlerts {
public:
    virtual ~ZBDocumentAlerts();
    /// The document being read comes from a newer version; reading goes on at once.
    virtual void ShowWarning(const std::string& text) = 0;
    /// A document could not be saved.
    virtual void ShowError(const std::string& text) = 0;
};

/// Reads and writes documents in the application's document format: XML with the root element
/// `zubml` (version 6) holding one `node` element per document, stored either compressed as one
/// zlib stream (the ".sndr" file) or as plain XML with a line feed after every element (the XML
/// export).
///
/// Reading tolerates missing elements (every field keeps a defined default) and ignores what it
/// does not know; it takes older versions of the format too. Input that cannot be read at all
/// (unreadable or oversized files, damaged zlib streams, malformed XML, document type
/// declarations, absurd nesting or counts) gives an empty list and an error record; the
/// caller's documents are never touched.
///
/// The reader keeps process-wide state (the version being read, statistics, the id map used to
/// link local messages), so it is not re-entrant. Main thread only.
class ZBDocumentLoader {
public:
    using DocumentList = std::vector<ZBDocument::Ptr>;

    /// The format version this writer emits.
    static constexpr int32_t kVersion = 6;
    /// Files and inflated texts above this size are refused.
    static constexpr size_t kMaxTextSize = size_t(64) * 1024 * 1024;
    /// Deepest element nesting accepted (each level of controls takes two: node and children).
    static constexpr size_t kMaxElementDepth = 512;
    /// Most elements a text may hold (their DOM takes about 170 bytes each).
    static constexpr size_t kMaxElements = 2000000;
    /// Most controls and message descriptions one parse may create.
    static constexpr size_t kMaxControls = 50000;
    static constexpr size_t kMaxMessages = 200000;
    /// Most documents (top-level nodes) one text may hold.
    static constexpr size_t kMaxDocuments = 256;

    /// The process-wide loader, made on first use.
    static ZBDocumentLoader& GetInstance();
    /// The logger "zb.DocumentLoader".
    static Poco::Logger& GetLogger();
    /// Sets where the messages for the user go (not owned; null: they are only logged).
    static void InstallAlerts(ZBDocumentAlerts* alerts);
    static ZBDocumentAlerts* GetAlerts();

    // --- Writing

    /// Writes the documents to the path, compressed or as plain XML. The previous file is only
    /// replaced once the new content is completely written (a temporary file in the same folder
    /// is renamed over it). On failure logs "Cannot write to file!", shows the error alert and
    /// returns false; the file at the path is left as it was.
    static bool SaveToXML(const DocumentList& documents, const std::string& path, bool compressed);
    static bool SaveDocumentToXML(const ZBDocument::Ptr& document, const std::string& path, bool compressed);

    /// The whole uncompressed text of the documents with the separator after every element.
    static std::string WriteXML(const DocumentList& documents, const std::string& separator);
    /// The root `node` element of the document with the separator of the form.
    static std::string WriteDocument(const ZBDocument& document, bool compressed);
    /// Appends the `node` element of the control and its subtree; the root gets the document's
    /// script includes.
    static void WriteNode(const ZBDocument& document, const ZBControl& control, std::ostream& out,
                          const std::string& separator);

    /// Leaf elements: bool as 1 or 0, integers in decimal, floats with six significant digits,
    /// a rectangle as the children x, y, w, h.
    template <typename T>
    static void WriteElement(const std::string& name, const T& value, std::ostream& out,
                             const std::string& separator);

    // --- Reading

    /// Reads a file in either form (a first byte 'x' marks a zlib stream). When nothing could be
    /// read, tries once more with the control characters removed from the text. The documents
    /// are made in the environment (kept by the caller); without one they work as without an
    /// application.
    static DocumentList LoadFromXMLFile(const std::string& path, const ZBDocumentEnvironment& environment);
    static DocumentList LoadFromXMLFile(const std::string& path) {
        return LoadFromXMLFile(path, ZBDocumentEnvironment::NoApplication());
    }
    /// The same for the bytes of a file already read.
    static DocumentList LoadFromXMLData(const std::string& bytes, const ZBDocumentEnvironment& environment);
    static DocumentList LoadFromXMLData(const std::string& bytes) {
        return LoadFromXMLData(bytes, ZBDocumentEnvironment::NoApplication());
    }
    /// One document per top-level `node` element; empty for malformed or refused text.
    static DocumentList ParseXML(const std::string& text, const ZBDocumentEnvironment& environment);
    static DocumentList ParseXML(const std::string& text) {
        return ParseXML(text, ZBDocumentEnvironment::NoApplication());
    }

    /// A new control with its subtree, from a `node` element (during a parse).
    static ZBControl::Ptr ReadNode(const Poco::XML::Element* node);
    /// Points the local messages of the subtree at the controls their target ids name in the id
    /// map of the current parse.
    static void ResolveLocalMessages(ZBControl& control);
    /// Reads one property value from its `value` element and sets it; false (property untouched)
    /// when the element does not hold a value of the type.
    template <typename T>
    static bool ReadProperty(const Poco::XML::Element* value, const std::string& name, ZBControl& control);

    /// The version read by the last parse (0 when the root had none).
    int32_t GetVersion() const { return mVersion; }
    size_t GetControlCount() const { return mControlCount; }
    size_t GetMessageCount() const { return mMessageCount; }
    size_t GetScriptCount() const { return mScriptCount; }

private:
    ZBDocumentLoader();

    DocumentList Parse(const std::string& text, const ZBDocumentEnvironment& environment);
    ZBControl::Ptr Read(const Poco::XML::Element* node, size_t depth);
    void ReadValues(const Poco::XML::Element* values, ZBControl& control);
    void ReadMessages(const Poco::XML::Element* messages, ZBControl& control);
    v::RefPtr<ZBMIDIMessageDesc> ReadMIDI(const Poco::XML::Element* element) const;
    v::RefPtr<ZBOSCMessageDesc> ReadOSC(const Poco::XML::Element* element) const;
    v::RefPtr<ZBLocalMessageDesc> ReadLocal(const Poco::XML::Element* element) const;
    v::RefPtr<ZBGamePadMessageDesc> ReadGamePad(const Poco::XML::Element* element) const;
    void Resolve(ZBControl& control);

    /// The warning shown when a document comes from a newer version of the program.
    static void ShowNewerVersionWarning();
    /// The error shown when a document cannot be saved.
    static void ShowError(const std::string& message);

    Poco::Logger& mLogger;
    ZBDocumentAlerts* mAlerts = nullptr;
    int32_t mVersion = 0;
    size_t mControlCount = 0;
    size_t mMessageCount = 0;
    size_t mScriptCount = 0;
    bool mParsing = false;
    std::unordered_map<std::string, ZBControl::Ptr> mIDs;
};

template <>
void ZBDocumentLoader::WriteElement<bool>(const std::string& name, const bool& value, std::ostream& out,
                                          const std::string& separator);
template <>
void ZBDocumentLoader::WriteElement<int>(const std::string& name, const int& value, std::ostream& out,
                                         const std::string& separator);
template <>
void ZBDocumentLoader::WriteElement<unsigned>(const std::string& name, const unsigned& value,
                                              std::ostream& out, const std::string& separator);
template <>
void ZBDocumentLoader::WriteElement<float>(const std::string& name, const float& value, std::ostream& out,
                                           const std::string& separator);
template <>
void ZBDocumentLoader::WriteElement<v::Rectangle<float>>(const std::string& name,
                                                         const v::Rectangle<float>& value, std::ostream& out,
                                                         const std::string& separator);
