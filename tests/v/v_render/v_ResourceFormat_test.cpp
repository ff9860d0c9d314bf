// The shader resource format: what the reader accepts and stores, what it refuses (with a log record
// and never a crash), reloads, compression, the writer and the built-in documents.

#include "v/v_render/v_Resource_testutil.h"

#include <v_base/v_File.h>
#include <v_render/v_ShaderBuiltins.h>
#include <v_render/v_ShaderResource.h>

#include <Poco/File.h>
#include <Poco/TemporaryFile.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using restest::LogCapture;

// The ids the tests register. The fixture passes them to ResetRegistry, so a test that uses
// another id has to tidy up by itself.
const std::vector<std::string> kIds = {"a", "b", "c", "tex"};

// Works on the one Resources instance of the process. The registry is therefore reset both before
// and after each test, so that neither earlier nor later tests in the same program see leftovers.
class ResourceFormatTest : public ::testing::Test {
protected:
    void SetUp() override { restest::ResetRegistry(kIds); }
    void TearDown() override { restest::ResetRegistry(kIds); }

    // Turns the parameters of a shader into strings of the form id:TYPE:name, so that a whole list
    // can be compared at once. An unknown id gives the same empty list as a shader without
    // parameters, which is why tests check separately that the shader exists.
    std::vector<std::string> Declarations(const std::string& id) {
        std::vector<std::string> out;
        if (const v::ShaderResource* shader = mResources.GetShaderResource(id)) {
            for (const v::ShaderParameterDesc& p : shader->GetParameters()) {
                out.push_back(p.id + ":" + v::ShaderParameterType::ToString(p.type) + ":" + p.name);
            }
        }
        return out;
    }
    std::string Text(const std::string& id, const std::string& profile) {
        return mResources.GetShaderSource(id, profile);
    }

    v::Resources& mResources = v::Resources::GetInstance();
};

// Covers the forms a source text can take: a CDATA section, base64 broken by a line end, and plain
// text with entities. Several tests load it, and their expected counts depend on it: shader a has
// one parameter and the profiles GL2 and SPV, shader b has two parameters.
const std::string kDocument = R"(<?xml version='1.0' encoding='UTF-8'?>
<root>
<shader id='a' type='VERTEX'>
<parameter id='vs_pcs.mvp' type='FLOAT_MAT44' name='Matrix'/>
<source profile='GL2'><![CDATA[
  void main() {}
]]></source>
<source profile='SPV'>AQIDBAUG
BwgJ</source>
</shader>
<shader id='b' type='FRAGMENT'>
<parameter id='texture0' type='SAMPLER' name='Texture'/>
<parameter id='size' type='FLOAT2' name=''/>
<source profile='GL3'>uniform vec2 size; // &lt;size&gt;</source>
</shader>
</root>
)";

TEST_F(ResourceFormatTest, ReadsShadersDeclarationsAndTexts) {
    mResources.LoadFromString(kDocument);
    ASSERT_NE(mResources.GetShaderResource("a"), nullptr);
    EXPECT_EQ(mResources.GetShaderResource("a")->GetStage(), v::ShaderType::VERTEX);
    EXPECT_EQ(mResources.GetShaderResource("b")->GetStage(), v::ShaderType::FRAGMENT);
    EXPECT_EQ(Declarations("a"), std::vector<std::string>{"vs_pcs.mvp:FLOAT_MAT44:Matrix"});
    EXPECT_EQ(Declarations("b"), (std::vector<std::string>{"texture0:SAMPLER:Texture", "size:FLOAT2:"}));
    // The CDATA section starts with a line break and two spaces, which are removed, while the line
    // break before its end is kept.
    EXPECT_EQ(Text("a", "GL2"), "void main() {}\n") << "leading white space goes, trailing stays";
    // The line break inside the base64 text is skipped, and the twelve characters around it decode
    // to nine bytes.
    EXPECT_EQ(Text("a", "SPV"), "\x01\x02\x03\x04\x05\x06\x07\x08\x09");
    EXPECT_EQ(Text("b", "GL3"), "uniform vec2 size; // <size>");
}

// One shader element per case, wrapped in a root; the stored text for a profile is checked.
TEST_F(ResourceFormatTest, SourceContentRules) {
    struct Case {
        const char* name;
        std::string body;
        std::string profile;
        std::string expected;
    };
    // The length is given because the data begins with a zero byte; without it the string would
    // end there and be empty. Three escaped bytes and the seven characters of " binary" make 10.
    const std::string binary("\x00\xff\x10 binary", 10);
    const std::string base64 = v::Base64Encode(binary);
    // SPV is decoded from base64, whatever white space lies between. MTL is decoded only when it
    // begins with TVRM; other text, even the three characters TVR, is kept as source. Four base64
    // characters stand for exactly three bytes, so putting TVRM in place of the first four leaves
    // valid base64. DX9 stays undecoded, and the bytes above 127 in the trim case must not be
    // taken for white space.
    const Case cases[] = {
        {"spv-with-breaks", "<source profile='SPV'> AQID\r\n BAUG \n</source>", "SPV",
         "\x01\x02\x03\x04\x05\x06"},
        {"spv-empty", "<source profile='SPV'></source>", "SPV", ""},
        {"metal-source", "<source profile='MTL'>\n#include &lt;metal_stdlib&gt;\n</source>", "MTL",
         "#include <metal_stdlib>\n"},
        {"metal-library", "<source profile='MTL'>\n TVRM" + base64.substr(4) + "</source>", "MTL",
         v::Base64Decode("TVRM" + base64.substr(4))},
        {"metal-short", "<source profile='MTL'>TVR</source>", "MTL", "TVR"},
        {"gl2-trim", "<source profile='GL2'>\n  text\n</source>", "GL2", "text\n"},
        {"high-bytes-end-trim", "<source profile='GL2'> \xc3\xa9 x</source>", "GL2", "\xc3\xa9 x"},
        {"later-wins", "<source profile='GL3'>first</source><source profile='GL3'>second</source>", "GL3",
         "second"},
        {"mixed-content", "<source profile='GL3'>a<![CDATA[<b>]]>c</source>", "GL3", "a<b>c"},
        {"nested-source", "<group><source profile='GL3'>deep</source></group>", "GL3", "deep"},
        {"es2-kept", "<source profile='ES2'>es two</source>", "ES2", "es two"},
        {"dx9-bytecode-text", "<source profile='DX9'>AAPAAA==</source>", "DX9", "AAPAAA=="},
    };
    for (const Case& c : cases) {
        // Each case starts without shader a, so it is read as a new shader and not as a reload of
        // the previous one.
        restest::ResetRegistry(kIds);
        mResources.LoadFromString("<root><shader id='a' type='FRAGMENT'>" + c.body + "</shader></root>");
        // Comparing the whole list also shows that an empty SPV source still registers its
        // profile, which the empty text alone would not tell.
        EXPECT_EQ(mResources.GetShaderProfiles("a"), std::vector<std::string>{c.profile}) << c.name;
        EXPECT_EQ(Text("a", c.profile), c.expected) << c.name;
    }
}

TEST_F(ResourceFormatTest, AttributeRules) {
    // Collects incomplete and misspelt attributes in one document. The shader sits two elements
    // below a root called doc, because neither the depth nor the name of the root matters.
    mResources.LoadFromString(R"(<doc><x><y>
<shader id='a' type='vertex'>
  <parameter id='p' type='float4' name='lower'/>
  <parameter id='q' type='FLOAT4'/>
  <parameter id='p' type='INT1' name='repeat'/>
  <parameter type='INT1' name='no id'/>
  <source>no profile</source>
</shader></y></x>
<shader type='VERTEX'><source profile='GL2'>no id</source></shader>
</doc>)");
    ASSERT_NE(mResources.GetShaderResource("a"), nullptr) << "any depth, any root";
    // Type names are case-sensitive: vertex is not recognised, yet the shader is still registered,
    // with an unknown stage.
    EXPECT_EQ(mResources.GetShaderResource("a")->GetStage(), v::ShaderType::UNKNOWN);
    // The first declaration of an id wins, so the second p is dropped, as is the parameter without
    // an id. The type float4 is unknown and prints as an empty name, hence two colons in a row,
    // and a missing name attribute reads as empty.
    EXPECT_EQ(Declarations("a"), (std::vector<std::string>{"p::lower", "q:FLOAT4:"}));
    // A source without a profile is dropped.
    EXPECT_TRUE(mResources.GetShaderProfiles("a").empty());
    // The second shader has no id, and must not end up registered under the empty one.
    EXPECT_FALSE(mResources.HasResource(""));
}

// Inputs that must be refused with a clear record, registering nothing.
TEST_F(ResourceFormatTest, BadDocumentsAreRefused) {
    struct Case {
        const char* name;
        std::string input;
        std::string record; // prefix of the expected error record
    };
    // Well-formed markup with the shader 300 elements down, so only the depth can be the reason
    // for refusing it.
    std::string deep;
    for (int i = 0; i < 300; ++i) {
        deep += "<g>";
    }
    deep += "<shader id='a' type='VERTEX'/>";
    for (int i = 0; i < 300; ++i) {
        deep += "</g>";
    }
    // A valid document compressed ten times over, well beyond the four levels the reader unpacks.
    // It must be given up with a record instead of being unpacked to the end.
    std::string nested = "<root><shader id='a' type='VERTEX'/></root>";
    for (int i = 0; i < 10; ++i) {
        nested = v::Deflate(nested);
    }
    const std::string compressed = v::Deflate("<root><shader id='a' type='VERTEX'/></root>");
    // The prefix tells where reading failed: broken markup is reported as a parsing error, while
    // failures in decompression or base64 are reported as errors in reading the resources. In the
    // two-roots case the second root is shader a itself, so accepting it would register the
    // shader. The last two cases fail on a character outside the base64 alphabet and on three
    // characters where groups of four are needed.
    const Case cases[] = {
        {"empty", "", "Error parsing XML: '"},
        {"not-xml", "shader", "Error parsing XML: '"},
        {"unclosed", "<root><shader id='a' type='VERTEX'>", "Error parsing XML: '"},
        {"bad-attribute", "<root><shader id='a type='VERTEX'/></root>", "Error parsing XML: '"},
        {"two-roots", "<a/><shader id='a' type='VERTEX'/>", "Error parsing XML: '"},
        {"too-deep", deep, "Error parsing XML: '"},
        {"zlib-garbage", "x\x9c garbage that is not deflate", "Error reading shader resources: '"},
        {"zlib-cut", compressed.substr(0, compressed.size() / 2), "Error reading shader resources: '"},
        {"zlib-loop", nested, "Error reading shader resources: '"},
        {"bad-base64",
         "<root><shader id='a' type='VERTEX'><source profile='SPV'>A*B=</source></shader></root>",
         "Error reading shader resources: '"},
        {"cut-base64",
         "<root><shader id='a' type='VERTEX'><source profile='SPV'>AQI</source></shader></root>",
         "Error reading shader resources: '"},
    };
    for (const Case& c : cases) {
        restest::ResetRegistry(kIds);
        // Created anew for each case, so a record from an earlier input cannot satisfy the check.
        LogCapture log("v.Resources");
        mResources.LoadFromString(c.input);
        EXPECT_TRUE(log.ContainsPrefix(c.record)) << c.name;
        // Holds for the base64 cases too, where the shader element itself was fine: a shader is
        // not registered before its content has been read.
        EXPECT_FALSE(mResources.HasResource("a")) << c.name;
    }
}

TEST_F(ResourceFormatTest, ExternalEntitiesAreNotRead) {
    Poco::TemporaryFile secret;
    v::WriteFile("secret contents", secret.path());
    // The entity points to the temporary file and is used inside a source text. If it were
    // expanded, the file's contents would appear in the stored text.
    mResources.LoadFromString("<!DOCTYPE root [<!ENTITY x SYSTEM 'file://" + secret.path() +
                              "'>]><root><shader id='a' type='VERTEX'><source profile='GL2'>[&x;]</source>"
                              "</shader></root>");
    // Looks only for the file's contents, so the test does not settle what is stored in place of
    // the entity.
    EXPECT_EQ(Text("a", "GL2").find("secret"), std::string::npos);
}

TEST_F(ResourceFormatTest, FailedReloadKeepsTheOldResourceWholeAndNewShaderIsNotRegistered) {
    mResources.LoadFromString("<root><shader id='a' type='VERTEX'><parameter id='p' type='INT1' name=''/>"
                              "<source profile='GL2'>old</source></shader></root>");
    LogCapture log("v.Resources");
    // The new version of a has a valid source and a valid parameter before the base64 that cannot
    // be decoded. Applying elements as they are read would leave GL3 or q behind, so the whole
    // shader element has to be read before the old one is touched.
    mResources.LoadFromString("<root><shader id='a' type='VERTEX'><source profile='GL3'>new</source>"
                              "<parameter id='q' type='FLOAT1' name=''/>"
                              "<source profile='SPV'>!!!!</source></shader>"
                              "<shader id='b' type='VERTEX'/></root>");
    EXPECT_TRUE(log.ContainsPrefix("Error reading shader resources: '"));
    ASSERT_NE(mResources.GetShaderResource("a"), nullptr);
    EXPECT_EQ(mResources.GetShaderProfiles("a"), std::vector<std::string>{"GL2"}) << "nothing half-applied";
    EXPECT_EQ(Text("a", "GL2"), "old");
    EXPECT_EQ(Declarations("a"), std::vector<std::string>{"p:INT1:"});
    EXPECT_FALSE(mResources.HasResource("b")) << "reading stops at the error";
}

TEST_F(ResourceFormatTest, LoadingTwiceReloadsInPlace) {
    // Provides a default device that records the shaders it is told to release.
    restest::DefaultDeviceScope scope;
    mResources.LoadFromString(kDocument);
    v::ShaderResource* a = mResources.GetShaderResource("a");
    // Adds a profile the document does not contain. It has to be gone after the reload, since a
    // text derived from the old source would no longer match.
    mResources.SetShaderSource("a", "derived", "GL3-150");
    // Drops whatever was recorded so far, so that the first entry checked below comes from the
    // reload.
    scope.log.shaders.clear();

    mResources.LoadFromString(kDocument);
    // The object is refilled and not replaced, so code that holds a pointer to the shader can go
    // on using it.
    EXPECT_EQ(mResources.GetShaderResource("a"), a) << "the same object";
    // Appending instead of replacing would give 2 here and 4 for b.
    EXPECT_EQ(Declarations("a").size(), 1u);
    EXPECT_EQ(Declarations("b").size(), 2u);
    EXPECT_EQ(mResources.GetShaderProfiles("a"), (std::vector<std::string>{"GL2", "SPV"}))
        << "texts of the id are emptied first";
    EXPECT_FALSE(scope.log.shaders.empty());
    EXPECT_EQ(scope.log.shaders.front(), a) << "the device shader goes before anything changes";
}

TEST_F(ResourceFormatTest, NewShaderKeepsEarlierTextsOfItsId) {
    // Texts are stored by id and can be set before a shader with that id exists. Loading a new
    // shader does not empty them, unlike a reload: the profile DX9, which the document lacks,
    // survives, and only GL2 is overwritten.
    mResources.SetShaderSource("c", "kept", "DX9");
    mResources.SetShaderSource("c", "replaced", "GL2");
    mResources.LoadFromString(
        "<root><shader id='c' type='VERTEX'><source profile='GL2'>new</source></shader></root>");
    EXPECT_EQ(Text("c", "DX9"), "kept");
    EXPECT_EQ(Text("c", "GL2"), "new");
}

TEST_F(ResourceFormatTest, StageMismatchSkipsTheElement) {
    mResources.LoadFromString(kDocument);
    LogCapture log("v.Resources");
    // Shader a is already registered as a vertex shader, so this element is skipped as a whole and
    // its source is not stored. Unlike bad base64, a different stage does not end the reading, so
    // c after it is still registered.
    mResources.LoadFromString("<root><shader id='a' type='FRAGMENT'><source profile='GL2'>x</source></shader>"
                              "<shader id='c' type='VERTEX'/></root>");
    EXPECT_TRUE(log.Contains("ReadShaderNode: Shader type differs from existing resource! Bailing reload!"));
    EXPECT_EQ(mResources.GetShaderResource("a")->GetStage(), v::ShaderType::VERTEX);
    EXPECT_EQ(Text("a", "GL2"), "void main() {}\n");
    EXPECT_EQ(Declarations("a").size(), 1u);
    EXPECT_TRUE(mResources.HasResource("c")) << "the loader goes on";
}

TEST_F(ResourceFormatTest, ShaderTakesTheIdOfATexture) {
    restest::DefaultDeviceScope scope;
    mResources.AddTextureResource("tex", 0, v::TextureFormat::RGBA8, 1, 1, 4, 0, true, 0);
    // Kept to compare its address with the log. The texture is replaced by the load below, so the
    // pointer must not be used for anything else afterwards.
    v::Resource* texture = mResources.GetResource("tex");
    mResources.LoadFromString("<root><shader id='tex' type='VERTEX'/></root>");
    ASSERT_NE(mResources.GetShaderResource("tex"), nullptr);
    EXPECT_EQ(scope.log.textures, std::vector<const void*>{texture}) << "the displaced texture is released";
}

TEST_F(ResourceFormatTest, CompressedDocuments) {
    // Up to four levels of compression are read; a fifth is refused with a log record.
    std::vector<std::string> levels = {v::Deflate(kDocument)};
    // Each entry compresses the one before, so levels[0] is packed once and levels[4] five times.
    while (levels.size() < 5) {
        levels.push_back(v::Deflate(levels.back()));
    }
    for (std::size_t n = 0; n < levels.size(); ++n) {
        SCOPED_TRACE(n + 1);
        restest::ResetRegistry(kIds);
        LogCapture log("v.Resources");
        // Compressed data may contain zero bytes, so the size is passed along with the pointer.
        mResources.LoadFromMemory(levels[n].data(), levels[n].size());
        // The index is one less than the number of levels: 0 to 3 are the one to four levels that
        // are accepted, and 4 is the fifth.
        if (n < 4) {
            EXPECT_EQ(Declarations("b").size(), 2u);
            EXPECT_EQ(Text("a", "GL2"), "void main() {}\n");
            EXPECT_TRUE(log.Lines().empty());
        } else {
            EXPECT_FALSE(mResources.HasResource("a"));
            EXPECT_EQ(log.Count("Error reading shader resources: 'too many levels of compression'"), 1);
        }
    }
    LogCapture log("v.Resources");
    const std::string& once = levels[0];
    // A null pointer and a valid pointer, both with size 0, are treated as an empty document. Each
    // gives one parsing error, which makes two lines.
    mResources.LoadFromMemory(nullptr, 0);
    mResources.LoadFromMemory(once.data(), 0);
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_TRUE(log.ContainsPrefix("Error parsing XML: '"));
}

TEST_F(ResourceFormatTest, LoadFromFile) {
    // TemporaryFile only chooses a unique path, so the directory has to be created before files
    // can be written into it.
    Poco::TemporaryFile folder;
    Poco::File(folder.path()).createDirectories();
    const std::string plain = folder.path() + "/plain.xml";
    const std::string packed = folder.path() + "/packed.bin";
    v::WriteFile(kDocument, plain);
    v::WriteFile(v::Deflate(kDocument), packed);

    mResources.LoadFromFile(packed);
    EXPECT_EQ(Declarations("b").size(), 2u);
    // Without this the check after the second load would pass on what the packed file had
    // registered.
    restest::ResetRegistry(kIds);
    mResources.LoadFromFile(plain);
    EXPECT_EQ(Declarations("b").size(), 2u);

    LogCapture log("v.Resources");
    mResources.LoadFromFile(folder.path() + "/missing.xml");
    // A directory is reported in the same words as a missing file.
    mResources.LoadFromFile(folder.path());
    EXPECT_EQ(log.Count("Can't find file: '" + folder.path() + "/missing.xml'"), 1);
    EXPECT_EQ(log.Count("Can't find file: '" + folder.path() + "'"), 1);
}

TEST_F(ResourceFormatTest, WriterOutputReadsBack) {
    // The writer answers with an empty string both for an id that is not registered and for a
    // resource that is not a shader.
    EXPECT_EQ(mResources.WriteShaderNode("a"), "");
    mResources.AddTextureResource("tex", 0, v::TextureFormat::RGBA8, 1, 1, 4, 0, false, 0);
    EXPECT_EQ(mResources.WriteShaderNode("tex"), "");
    mResources.AddShaderResource("c", v::ShaderType::GEOMETRY);
    // A shader without parameters and sources still gets its element. The text begins and ends
    // with a line break, so the output of several shaders can be joined.
    EXPECT_EQ(mResources.WriteShaderNode("c"), "\n<shader id='c' type='GEOMETRY'>\n</shader>\n");

    mResources.AddShaderResource("a", v::ShaderType::FRAGMENT);
    v::ShaderResource* a = mResources.GetShaderResource("a");
    a->AddParameter("texture0", "Texture", v::ShaderParameterType::SAMPLER, 1);
    // The type value 0 has no name to write. It goes out as an empty type attribute and comes back
    // as "odd::".
    a->AddParameter("odd", "", static_cast<v::ShaderParameterType::Type>(0), 1);
    std::string spv;
    // Because 7 is odd, the low byte of i * 7 takes each of the 256 values once in the first 256
    // rounds, zero included; i = 37 gives 259, stored as 3. The 300 bytes become 400 base64
    // characters, enough for the writer to break them into lines.
    for (int i = 0; i < 300; ++i) {
        spv.push_back(static_cast<char>(i * 7));
    }
    mResources.SetShaderSource("a", spv, "SPV");
    // Ends in white space, which has to survive, and has none in front, since the reader would
    // remove it.
    mResources.SetShaderSource("a", "void main() {}\n  trailing  ", "GL2");
    mResources.SetShaderSource("a", "#include <metal_stdlib>", "MTL");
    const std::string written = mResources.WriteShaderNode("a");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the text begins with this prefix. The parameters come in the order in which they were added.
    EXPECT_EQ(written.rfind("\n<shader id='a' type='FRAGMENT'>\n"
                            "<parameter id='texture0' type='SAMPLER' name='Texture'/>\n"
                            "<parameter id='odd' type='' name=''/>\n",
                            0),
              0u)
        << written;
    EXPECT_NE(written.find("\r\n"), std::string::npos) << "SPIR-V goes out as base64 broken into lines";

    restest::ResetRegistry(kIds);
    // The writer produces a bare shader element, so the declaration and the root are added here to
    // make a document.
    mResources.LoadFromString("<?xml version='1.0' encoding='UTF-8'?>\n<root>" + written + "</root>");
    ASSERT_NE(mResources.GetShaderResource("a"), nullptr);
    EXPECT_EQ(mResources.GetShaderResource("a")->GetStage(), v::ShaderType::FRAGMENT);
    EXPECT_EQ(Declarations("a"), (std::vector<std::string>{"texture0:SAMPLER:Texture", "odd::"}));
    EXPECT_EQ(Text("a", "SPV"), spv);
    EXPECT_EQ(Text("a", "GL2"), "void main() {}\n  trailing  ");
    EXPECT_EQ(Text("a", "MTL"), "#include <metal_stdlib>");
    // Writing what was read gives the same bytes again, so neither the order nor the formatting
    // drifts when a file is loaded and saved repeatedly.
    EXPECT_EQ(mResources.WriteShaderNode("a"), written);
}

// Ids, names and texts with the characters markup gives a meaning to, and binary payloads, survive a
// write and a read.
TEST_F(ResourceFormatTest, WriterEscapesMarkupAndSplitsSectionEnds) {
    struct Case {
        const char* name;
        std::string id;
        std::string label;
        std::string profile;
        std::string text;
    };
    // The MTLB prefix marks the text as a binary library, which is written as base64 and not as
    // source. The bytes after it begin with a zero and then vary, since the cast keeps only the
    // low eight bits: i = 20 gives 260, stored as 4.
    std::string metallib = "MTLB";
    for (int i = 0; i < 64; ++i) {
        metallib.push_back(static_cast<char>(i * 13));
    }
    // A CDATA section ends at the first ]]>, so that sequence cannot stand inside one and has to
    // be split by the writer. The rows put it in the middle, at both ends and within a run of
    // brackets, and one text ends in ]] directly before the closing mark. The label &amp; has to
    // return as these five characters; an ampersand left unescaped would come back as a single
    // one.
    const Case cases[] = {
        {"markup in the id", "a'b<c&d", "x\"y>z", "GL2", "a ]]> b"},
        {"section end at both ends", "b", "", "GL3", "]]>middle]]>"},
        {"repeated brackets", "c", "'", "ES2", "x]]]]>>y ]] > ]]"},
        {"binary metal library", "tex", "&amp;", "MTL", metallib},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restest::ResetRegistry(kIds);
        mResources.AddShaderResource(c.id, v::ShaderType::FRAGMENT);
        mResources.GetShaderResource(c.id)->AddParameter("p'<&>", c.label, v::ShaderParameterType::FLOAT1, 1);
        mResources.SetShaderSource(c.id, c.text, c.profile);
        const std::string written = mResources.WriteShaderNode(c.id);

        // Uses the case's own id because the one with markup characters is not in kIds. The shader
        // has to be gone before loading, or the checks would see the one added by hand.
        restest::ResetRegistry({c.id});
        LogCapture log("v.Resources");
        mResources.LoadFromString("<?xml version='1.0' encoding='UTF-8'?>\n<root>" + written + "</root>");
        // Any markup character left unescaped would most likely break the document and leave a
        // parsing record here.
        EXPECT_TRUE(log.Lines().empty()) << written;
        ASSERT_NE(mResources.GetShaderResource(c.id), nullptr) << written;
        EXPECT_EQ(Declarations(c.id), std::vector<std::string>{"p'<&>:FLOAT1:" + c.label});
        EXPECT_EQ(Text(c.id, c.profile), c.text);
        EXPECT_EQ(mResources.WriteShaderNode(c.id), written);
        // TearDown resets only kIds, so the id with markup characters has to be removed here.
        restest::ResetRegistry({c.id});
    }
}

TEST_F(ResourceFormatTest, BuiltinDocumentsDeclareTheirShaders) {
    const v::EmbeddedDocument framework = v::GetFrameworkShaderDocument();
    ASSERT_GT(framework.size, 0u);
    // A zlib stream with the usual 32 KB window starts with the byte 0x78, the letter x, whereas
    // an XML document would start with an angle bracket.
    EXPECT_EQ(framework.data[0], 'x') << "stored compressed";
    EXPECT_EQ(v::GetApplicationShaderDocument().data[0], 'x');
    const std::string xml = v::InflateBuffer(framework.data, framework.size);
    // Unpacking once already gives the XML text, so the document is compressed exactly one level
    // deep.
    EXPECT_EQ(xml.rfind("<?xml version='1.0' encoding='UTF-8'?>\n<root>", 0), 0u);

    // Records less severe than a warning are left out of the capture, so only real problems in the
    // built-in document make the test fail.
    LogCapture log("v.Resources", Poco::Message::PRIO_WARNING);
    mResources.LoadFromMemory(framework.data, framework.size);
    EXPECT_TRUE(log.Lines().empty());

    struct Expected {
        const char* id;
        v::ShaderType::Type stage;
        std::vector<std::string> declarations;
        std::vector<std::string> profiles;
    };
    // Declarations and profiles are compared as whole lists, so a parameter or source added to one
    // of these shaders has to be added here as well. Parameters follow the order of the document,
    // and the profiles are listed alphabetically.
    const Expected expected[] = {
        {"v.Internal.G2D.Shader.Vertex",
         v::ShaderType::VERTEX,
         {"vs_pcs.mvp:FLOAT_MAT44:ModelViewProjection Matrix"},
         {"DX9", "SPV"}},
        {"v.Internal.G2D.Shader.Fragment",
         v::ShaderType::FRAGMENT,
         {"texture0:SAMPLER:Texture"},
         {"DX9", "GL3-150", "SPV"}},
        {"v.Internal.G2D.Shader.Fragment.ColorSpace", v::ShaderType::FRAGMENT, {}, {"DX9", "SPV"}},
        {"v.Internal.G2D.Shader.Fragment.CheckerBoard",
         v::ShaderType::FRAGMENT,
         {"fs_pcs.res_size:FLOAT3:Resolution (x,y) and square size (z)"},
         {"DX9", "SPV"}},
        {"v.Internal.G2D.Shader.Fragment.Grid",
         v::ShaderType::FRAGMENT,
         {"fs_pcs.res_offset:FLOAT4:Resolution (x,y) and top-left grid offset (z,w)",
          "fs_pcs.minor_size_space:FLOAT4:Minor grid line size (x,y) and spacing (z,w)",
          "fs_pcs.minor_color:FLOAT4:Minor grid line color",
          "fs_pcs.major_size_space:FLOAT4:Grid line size (x,y) and spacing (z,w)",
          "fs_pcs.major_color:FLOAT4:Major grid line color"},
         {"DX9", "SPV"}},
        {"v.Internal.TextureUtil.Shader.Fragment.CopyRect",
         v::ShaderType::FRAGMENT,
         {"texture0:SAMPLER:Texture", "size:FLOAT2:"},
         {"GL2", "GL3", "MTL"}},
        {"v.Internal.AVPlayer.Shader.Fragment.YUV2RGB",
         v::ShaderType::FRAGMENT,
         {"texture0:SAMPLER:Texture", "texture1:SAMPLER:Texture"},
         {"DX9", "GL2", "SPV"}},
    };
    for (const Expected& e : expected) {
        // Checked first because Declarations gives an empty list for a missing shader, which would
        // look right for the ColorSpace entry.
        ASSERT_NE(mResources.GetShaderResource(e.id), nullptr) << e.id;
        EXPECT_EQ(mResources.GetShaderResource(e.id)->GetStage(), e.stage) << e.id;
        EXPECT_EQ(Declarations(e.id), e.declarations) << e.id;
        EXPECT_EQ(mResources.GetShaderProfiles(e.id), e.profiles) << e.id;
    }
    // GLSL allows only white space and comments before the version directive, so the stored text
    // has to begin with it.
    EXPECT_EQ(Text("v.Internal.G2D.Shader.Fragment", "GL3-150").rfind("#version 150", 0), 0u);
    EXPECT_EQ(Text("v.Internal.TextureUtil.Shader.Fragment.CopyRect", "GL3").rfind("#version 150", 0), 0u);
    // The GL2 variant samples a rectangle texture, which is addressed in texels and not in the
    // range 0 to 1.
    EXPECT_NE(Text("v.Internal.TextureUtil.Shader.Fragment.CopyRect", "GL2").find("sampler2DRect"),
              std::string::npos);
}

} // namespace
