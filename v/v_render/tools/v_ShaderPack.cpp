// Build step: packs shader manifests into compressed shader resource documents embedded in the program.
//
//   v_shaderpack OUTPUT.cpp SHADER_DIR FUNCTION=MANIFEST [FUNCTION=MANIFEST ...]
//
// A manifest is a shader resource document whose "source" elements name files instead of holding
// texts: master='file' is GLSL written for Vulkan, compiled to SPIR-V for the profile "SPV" and
// translated from SPIR-V for any other profile (a profile such as GL3-150 selects the version);
// file='file' is stored as it is. The output defines, in namespace v, one function per manifest
// returning the zlib stream of the finished document.

#include "v_render/v_ShaderCompiler.h"

#include <Poco/AutoPtr.h>
#include <Poco/Base64Encoder.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/NodeList.h>
#include <Poco/Exception.h>

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int StageCode(const std::string& type) {
    static const std::map<std::string, int> codes = {
        {"VERTEX", sc::Glslang::VERTEX},       {"FRAGMENT", sc::Glslang::FRAGMENT},
        {"GEOMETRY", sc::Glslang::GEOMETRY},   {"TESS_CONTROL", sc::Glslang::TESS_CONTROL},
        {"TESS_EVAL", sc::Glslang::TESS_EVAL}, {"COMPUTE", sc::Glslang::COMPUTE},
    };
    const auto it = codes.find(type);
    if (it == codes.end()) {
        throw std::runtime_error("unknown shader type '" + type + "'");
    }
    return it->second;
}

std::string Base64(const std::string& bytes) {
    std::ostringstream out;
    Poco::Base64Encoder encoder(out);
    encoder << bytes;
    encoder.close();
    return out.str();
}

class Packer {
public:
    explicit Packer(const std::string& directory) : mDirectory(directory) {}

    // The finished document of a manifest.
    std::string Pack(const std::string& manifestPath) {
        Poco::XML::DOMParser parser;
        Poco::AutoPtr<Poco::XML::Document> manifest = parser.parseString(ReadText(manifestPath));
        std::string out = "<?xml version='1.0' encoding='UTF-8'?>\n<root>";
        Poco::AutoPtr<Poco::XML::NodeList> shaders = manifest->getElementsByTagName("shader");
        for (unsigned long i = 0; i < shaders->length(); ++i) {
            out += PackShader(static_cast<Poco::XML::Element*>(shaders->item(i)));
        }
        out += "\n</root>\n";
        return out;
    }

private:
    std::string PackShader(Poco::XML::Element* shader) {
        const std::string id = shader->getAttribute("id");
        const std::string type = shader->getAttribute("type");
        std::string out = "\n<shader id='" + id + "' type='" + type + "'>\n";
        Poco::AutoPtr<Poco::XML::NodeList> parameters = shader->getElementsByTagName("parameter");
        for (unsigned long i = 0; i < parameters->length(); ++i) {
            const auto* parameter = static_cast<Poco::XML::Element*>(parameters->item(i));
            out += "<parameter id='" + parameter->getAttribute("id") + "' type='" +
                   parameter->getAttribute("type") + "' name='" + parameter->getAttribute("name") + "'/>\n";
        }
        Poco::AutoPtr<Poco::XML::NodeList> sources = shader->getElementsByTagName("source");
        for (unsigned long i = 0; i < sources->length(); ++i) {
            const auto* source = static_cast<Poco::XML::Element*>(sources->item(i));
            const std::string profile = source->getAttribute("profile");
            std::string text;
            if (source->hasAttribute("file")) {
                text = ReadText(mDirectory + "/" + source->getAttribute("file"));
            } else {
                text = Translate(id, type, source->getAttribute("master"), profile);
            }
            if (text.find("]]>") != std::string::npos) {
                throw std::runtime_error(id + ": text for " + profile + " cannot be written as CDATA");
            }
            out += "<source profile='" + profile + "'><![CDATA[" + text + "]]></source>\n";
        }
        out += "</shader>\n";
        return out;
    }

    std::string Translate(const std::string& id, const std::string& type, const std::string& master,
                          const std::string& profile) {
        const std::vector<std::uint32_t> module = Compile(id, type, master);
        if (profile == "SPV") {
            return Base64(std::string(reinterpret_cast<const char*>(module.data()), module.size() * 4));
        }
        std::string target = profile;
        int version = 0;
        const size_t dash = profile.find('-');
        if (dash != std::string::npos) {
            target = profile.substr(0, dash);
            version = std::stoi(profile.substr(dash + 1));
        }
        const std::string text = mCross.Compile(module, target, false, version);
        if (text.empty()) {
            throw std::runtime_error(id + ": no text generated for profile " + profile);
        }
        return text;
    }

    std::vector<std::uint32_t> Compile(const std::string& id, const std::string& type,
                                       const std::string& master) {
        const std::string key = type + ":" + master;
        const auto cached = mModules.find(key);
        if (cached != mModules.end()) {
            return cached->second;
        }
        std::vector<std::uint32_t> module;
        std::string log;
        if (!mGlslang.Compile(StageCode(type), ReadText(mDirectory + "/" + master), module, log)) {
            throw std::runtime_error(id + ": " + master + " does not compile:\n" + log);
        }
        mModules[key] = module;
        return module;
    }

    std::string mDirectory;
    sc::Glslang mGlslang;
    sc::SPIRVCross mCross;
    std::map<std::string, std::vector<std::uint32_t>> mModules;
};

std::string Compress(const std::string& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("zlib compression failed");
    }
    out.resize(size);
    return out;
}

void WriteArray(std::ostream& out, const std::string& name, const std::string& bytes) {
    out << "const unsigned char " << name << "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        out << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(static_cast<unsigned char>(bytes[i]))
            << ",";
    }
    out << "\n};\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: v_shaderpack OUTPUT.cpp SHADER_DIR FUNCTION=MANIFEST...\n";
        return 2;
    }
    try {
        Packer packer(argv[2]);
        std::ostringstream arrays;
        std::ostringstream functions;
        for (int i = 3; i < argc; ++i) {
            const std::string argument = argv[i];
            const size_t equals = argument.find('=');
            if (equals == std::string::npos) {
                throw std::runtime_error("expected FUNCTION=MANIFEST, got " + argument);
            }
            const std::string function = argument.substr(0, equals);
            const std::string compressed = Compress(packer.Pack(argument.substr(equals + 1)));
            WriteArray(arrays, "k" + function, compressed);
            functions << "EmbeddedDocument " << function << "() {\n    return {k" << function << ", sizeof(k"
                      << function << ")};\n}\n\n";
        }
        std::ostringstream file;
        file << "// Generated by v_shaderpack from the manifests in resources/shaders. Do not edit.\n\n"
             << "#include \"v_render/v_ShaderBuiltins.h\"\n\nnamespace v {\n\nnamespace {\n\n"
             << arrays.str() << "\n} // namespace\n\n"
             << functions.str() << "} // namespace v\n";
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out << file.str();
        if (!out) {
            throw std::runtime_error(std::string("cannot write ") + argv[1]);
        }
    } catch (const Poco::Exception& e) {
        std::cerr << "v_shaderpack: " << e.displayText() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "v_shaderpack: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
