// The shader resource format: loaders of whole documents (plain or zlib-compressed), the reader of
// "shader" elements and the writer of one shader resource.

#include "v_base/v_File.h"
#include "v_render/v_RenderDevice.h"
#include "v_render/v_Resource.h"
#include "v_render/v_ShaderResource.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/NodeList.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Logger.h>
#include <Poco/SAX/DefaultHandler.h>
#include <Poco/SAX/SAXParser.h>
#include <Poco/SAX/XMLReader.h>
#include <Poco/XML/XMLException.h>

#include <exception>
#include <map>
#include <vector>

namespace v {

namespace {

// A document that is compressed more often than this is refused: a stream can inflate to itself.
constexpr int kMaxCompressionLevels = 4;
// Deeper documents are refused before the DOM is built: the DOM walks and frees its tree recursively.
constexpr int kMaxElementDepth = 256;

bool IsSpace(unsigned char c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D);
}

std::string TrimLeft(const std::string& text) {
    size_t start = 0;
    while (start < text.size() && IsSpace(static_cast<unsigned char>(text[start]))) {
        ++start;
    }
    return text.substr(start);
}

// The text stored for a source element's content.
std::string StoredText(const std::string& profile, const std::string& content) {
    if (profile == "SPV") {
        return Base64Decode(content);
    }
    std::string trimmed = TrimLeft(content);
    if (profile == "MTL" && trimmed.size() >= 4 && trimmed.compare(0, 4, "TVRM") == 0) {
        return Base64Decode(content);
    }
    return trimmed;
}

// Whether a profile's text goes out as base64: SPIR-V always, a Metal library when it is binary (its
// base64 starts with "TVRM", which the reader takes as the sign to decode).
bool WrittenAsBase64(const std::string& profile, const std::string& text) {
    return profile == "SPV" || (profile == "MTL" && text.compare(0, 3, "MTL") == 0);
}

// A value for an attribute quoted with apostrophes.
std::string EscapeAttribute(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// Character data as CDATA sections: a "]]>" in the text is split across two sections.
std::string CharacterData(const std::string& text) {
    std::string out = "<![CDATA[";
    std::size_t from = 0;
    for (std::size_t end = text.find("]]>"); end != std::string::npos; end = text.find("]]>", from)) {
        out.append(text, from, end + 2 - from);
        out += "]]><![CDATA[";
        from = end + 2;
    }
    out.append(text, from, std::string::npos);
    out += "]]>";
    return out;
}

// Measures how deep elements nest, without building anything.
class DepthHandler : public Poco::XML::DefaultHandler {
public:
    void startElement(const Poco::XML::XMLString&, const Poco::XML::XMLString&, const Poco::XML::XMLString&,
                      const Poco::XML::Attributes&) override {
        if (++mDepth > mMaxDepth) {
            mMaxDepth = mDepth;
        }
    }
    void endElement(const Poco::XML::XMLString&, const Poco::XML::XMLString&,
                    const Poco::XML::XMLString&) override {
        --mDepth;
    }
    int GetMaxDepth() const { return mMaxDepth; }

private:
    int mDepth = 0;
    int mMaxDepth = 0;
};

void DisableExternalEntities(Poco::XML::SAXParser& parser) {
    parser.setFeature(Poco::XML::XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES, false);
    parser.setFeature(Poco::XML::XMLReader::FEATURE_EXTERNAL_PARAMETER_ENTITIES, false);
}

std::string MessageOf(const Poco::Exception& e) {
    return e.message().empty() ? e.displayText() : e.message();
}

// Releases a resource that was built but not registered when reading is interrupted.
class PendingResource {
public:
    explicit PendingResource(Resource* resource) : mResource(resource) {}
    PendingResource(const PendingResource&) = delete;
    PendingResource& operator=(const PendingResource&) = delete;
    ~PendingResource() {
        if (mResource != nullptr) {
            mResource->Release();
        }
    }
    Resource* Take() {
        Resource* resource = mResource;
        mResource = nullptr;
        return resource;
    }

private:
    Resource* mResource;
};

// Runs a load: an exception that leaves it is logged as an error, and the resources keep what was
// read before it.
template <class Load>
void LogFailures(Poco::Logger& logger, Load load) {
    try {
        load();
    } catch (const Poco::Exception& e) {
        if (logger.error()) {
            poco_error_f(logger, "Error reading shader resources: '%s'", MessageOf(e));
        }
    } catch (const std::exception& e) {
        if (logger.error()) {
            poco_error_f(logger, "Error reading shader resources: '%s'", std::string(e.what()));
        }
    }
}

} // namespace

void Resources::LoadFromFile(const std::string& path) {
    LogFailures(mLogger, [&] {
        Poco::File file(path);
        if (path.empty() || !file.exists() || !file.isFile()) {
            if (mLogger.error()) {
                poco_error_f(mLogger, "Can't find file: '%s'", path);
            }
            return;
        }
        if (!file.canRead()) {
            if (mLogger.error()) {
                poco_error_f(mLogger, "Can't read file: '%s'", path);
            }
            return;
        }
        const std::string bytes = ReadFile(path);
        LoadDocument(bytes.data(), bytes.size(), 0);
    });
}

void Resources::LoadFromString(const std::string& text) {
    LoadFromMemory(text.data(), text.size());
}

void Resources::LoadFromMemory(const void* data, std::size_t length) {
    LogFailures(mLogger,
                [&] { LoadDocument(static_cast<const char*>(data), data != nullptr ? length : 0, 0); });
}

void Resources::LoadDocument(const char* data, std::size_t length, int depth) {
    if (length > 0 && data[0] == 'x') {
        if (depth >= kMaxCompressionLevels) {
            throw Poco::DataFormatException("too many levels of compression");
        }
        const std::string inflated = InflateBuffer(data, length);
        LoadDocument(inflated.data(), inflated.size(), depth + 1);
        return;
    }
    static const char kEmpty = '\0';
    if (data == nullptr) {
        data = &kEmpty;
    }
    Poco::AutoPtr<Poco::XML::Document> document;
    try {
        DepthHandler depthHandler;
        Poco::XML::SAXParser scanner;
        DisableExternalEntities(scanner);
        scanner.setContentHandler(&depthHandler);
        scanner.parseMemoryNP(data, length);
        if (depthHandler.GetMaxDepth() > kMaxElementDepth) {
            throw Poco::XML::XMLException(Poco::format("elements nested deeper than %d", kMaxElementDepth));
        }
        Poco::XML::DOMParser parser;
        parser.setFeature(Poco::XML::XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES, false);
        parser.setFeature(Poco::XML::XMLReader::FEATURE_EXTERNAL_PARAMETER_ENTITIES, false);
        document = parser.parseMemory(data, length);
    } catch (const Poco::XML::XMLException& e) {
        if (mLogger.error()) {
            poco_error_f(mLogger, "Error parsing XML: '%s'", MessageOf(e));
        }
        return;
    }
    ReadShaders(document.get());
}

void Resources::ReadShaders(Poco::XML::Document* document) {
    if (document == nullptr) {
        return;
    }
    Poco::AutoPtr<Poco::XML::NodeList> shaders = document->getElementsByTagName("shader");
    // The list is live; collect the elements first so reading cannot change what is visited.
    std::vector<Poco::XML::Element*> elements;
    for (unsigned long i = 0; i < shaders->length(); ++i) {
        elements.push_back(static_cast<Poco::XML::Element*>(shaders->item(i)));
    }
    for (Poco::XML::Element* element : elements) {
        ReadShaderNode(element);
    }
}

void Resources::ReadShaderNode(Poco::XML::Element* element) {
    if (element == nullptr) {
        return;
    }
    if (!element->hasAttribute("id")) {
        if (mLogger.error()) {
            poco_error(mLogger, "ReadShaderNode: Shader without id!");
        }
        return;
    }
    const std::string id = element->getAttribute("id");
    const ShaderType::Type stage = ShaderType::FromString(element->getAttribute("type"));

    ShaderResource* existing = GetShaderResource(id);
    if (existing != nullptr && existing->GetStage() != stage) {
        if (mLogger.error()) {
            poco_error(mLogger,
                       "ReadShaderNode: Shader type differs from existing resource! Bailing reload!");
        }
        return;
    }

    // Everything is decoded before anything changes: an element that fails leaves an existing
    // resource as it was.
    std::map<std::string, std::string> texts;
    Poco::AutoPtr<Poco::XML::NodeList> sources = element->getElementsByTagName("source");
    for (unsigned long i = 0; i < sources->length(); ++i) {
        const auto* source = static_cast<const Poco::XML::Element*>(sources->item(i));
        if (!source->hasAttribute("profile")) {
            continue;
        }
        const std::string profile = source->getAttribute("profile");
        texts[profile] = StoredText(profile, source->innerText());
    }
    std::vector<ShaderParameterDesc> declarations;
    Poco::AutoPtr<Poco::XML::NodeList> parameters = element->getElementsByTagName("parameter");
    for (unsigned long i = 0; i < parameters->length(); ++i) {
        const auto* parameter = static_cast<const Poco::XML::Element*>(parameters->item(i));
        if (!parameter->hasAttribute("id")) {
            continue;
        }
        declarations.push_back({parameter->getAttribute("id"), parameter->getAttribute("name"),
                                ShaderParameterType::FromString(parameter->getAttribute("type")), 1});
    }

    if (existing != nullptr) {
        // A reload replaces the declarations and every text of the id.
        existing->ReleaseDeviceShader();
        existing->mParameters.clear();
        mShaderSources.erase(id);
    }
    ShaderResource* resource = existing != nullptr ? existing : new ShaderResource(id, stage);
    PendingResource pending(existing != nullptr ? nullptr : resource);
    for (auto& [profile, text] : texts) {
        mShaderSources[id][profile] = std::move(text);
    }
    for (const ShaderParameterDesc& desc : declarations) {
        resource->AddParameter(desc.id, desc.name, desc.type, desc.count);
    }

    if (Resource* fresh = pending.Take()) {
        const auto it = mResources.find(id);
        if (it != mResources.end()) {
            // Another kind held the id: the shader takes the entry and the old resource goes.
            Resource* displaced = it->second;
            mResources.erase(it);
            DestroyResource(displaced);
        }
        mResources.emplace(id, fresh);
    }
}

std::string Resources::WriteShaderNode(const std::string& id) const {
    const ShaderResource* resource = GetShaderResource(id);
    if (resource == nullptr) {
        return std::string();
    }
    std::string out = "\n<shader id='" + EscapeAttribute(id) + "' type='" +
                      ShaderType::ToString(resource->GetStage()) + "'>\n";
    for (const ShaderParameterDesc& parameter : resource->GetParameters()) {
        out += "<parameter id='" + EscapeAttribute(parameter.id) + "' type='" +
               ShaderParameterType::ToString(parameter.type) + "' name='" + EscapeAttribute(parameter.name) +
               "'/>\n";
    }
    const auto texts = mShaderSources.find(id);
    if (texts != mShaderSources.end()) {
        for (const auto& [profile, text] : texts->second) {
            out += "<source profile='" + EscapeAttribute(profile) + "'>";
            out += CharacterData(WrittenAsBase64(profile, text) ? Base64Encode(text) : text);
            out += "</source>\n";
        }
    }
    out += "</shader>\n";
    return out;
}

} // namespace v
