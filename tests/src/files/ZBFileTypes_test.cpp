/*
 * Checks the table that gives each kind of file its extensions and descriptions, and the two path
 * functions built around it. Accepts is given the options Get returns and tests a name against
 * them, while WithDocumentExtension works on a path alone. The expected values fix the order of
 * the extensions too, so adding or moving one means changing the lists here.
 */
#include "files/ZBFileTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> Extensions(int kind) {
    std::vector<std::string> out;
    for (const auto& filter : ZBFileTypes::Get(kind).filters)
        out.push_back(filter.first);
    return out;
}

TEST(ZBFileTypesTest, KindsGiveTheirExtensionsInOrder) {
    struct Case {
        int kind;
        std::vector<std::string> extensions;
    };
    // Kinds 1 to 5 have filters; 0, -1 and 6 stand for the values just outside and must give an
    // empty list, not an error.
    const std::vector<Case> cases = {
        {1, {"txt", "glsl", "fs", "fsh", "fragment", "frag", "vs", "vsh", "vertex", "vert"}},
        {2, {"sndr", "sondrell", "xml"}},
        {3, {"jpg", "jpeg", "png", "tga", "bmp", "psd", "gif", "hdr", "pic"}},
        {4, {"avi", "mp4", "m4v", "mov", "mpg", "mpeg"}},
        {5, {"fbx", "dae", "gltf", "glb", "obj", "ply", "x"}},
        {0, {}},
        {-1, {}},
        {6, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Extensions(c.kind), c.extensions) << "kind " << c.kind;
}

TEST(ZBFileTypesTest, LayoutDescriptionsAndIndependentCopies) {
    auto options = ZBFileTypes::Get(ZBFileTypes::LAYOUT);
    // An assertion, since the lines below index the three filters and must not run on a shorter
    // list.
    ASSERT_EQ(options.filters.size(), 3u);
    EXPECT_EQ(options.filters[0].second, "Sondrell Layout");
    EXPECT_EQ(options.filters[1].second, "Sondrell Layout");
    EXPECT_EQ(options.filters[2].second, "Sondrell XML Layout");
    EXPECT_TRUE(options.fileName.empty());
    EXPECT_TRUE(options.folder.empty());
    for (const auto& filter : ZBFileTypes::Get(ZBFileTypes::IMAGE).filters)
        EXPECT_TRUE(filter.second.empty());
    // Emptying this result must leave the next Get at three filters: callers may change what they
    // received.
    options.filters.clear();
    EXPECT_EQ(ZBFileTypes::Get(ZBFileTypes::LAYOUT).filters.size(), 3u);
}

TEST(ZBFileTypesTest, LayoutFilterTakesTheExtensionInAnyLetterCase) {
    const auto layouts = ZBFileTypes::Get(ZBFileTypes::LAYOUT);
    const auto all = ZBFileTypes::Get(ZBFileTypes::NONE);
    struct Case {
        const char* name;
        bool layout;
    };
    // Only the text after the last dot of the file name counts: "set.sndr.bak" ends in bak, and
    // the dot in "folder.sndr/set" belongs to the folder.
    const Case cases[] = {
        {"set.sndr", true},
        {"SET.SNDR", true},
        {"old.Sondrell", true},
        {"export.xml", true},
        {"/home/u/My Layouts/live.sndr", true},
        {"set.sndr.bak", false},
        {"set.sndrx", false},
        {"sndr", false},
        {"set.", false},
        {"folder.sndr/set", false},
        {"picture.png", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZBFileTypes::Accepts(layouts, c.name), c.layout) << c.name;
        EXPECT_TRUE(ZBFileTypes::Accepts(all, c.name)) << c.name;
    }
    EXPECT_TRUE(ZBFileTypes::Accepts(ZBFileTypes::Get(ZBFileTypes::TEXT), "shader.FRAG"));
    EXPECT_FALSE(ZBFileTypes::Accepts(ZBFileTypes::Get(ZBFileTypes::TEXT), "shader.sndr"));
}

TEST(ZBFileTypesTest, TheDocumentExtensionIsAppendedOnlyWhenMissingInEveryLetterCase) {
    // An xml path still gets the suffix, although the layout filter accepts xml.
    const std::pair<const char*, const char*> cases[] = {
        {"/d/abc", "/d/abc.sndr"},
        {"/d/abc.sndr", "/d/abc.sndr"},
        {"/d/Set.SNDR", "/d/Set.SNDR"},
        {"/d/Set.Sndr", "/d/Set.Sndr"},
        {"/d/a.xml", "/d/a.xml.sndr"},
        {"/d/sndr", "/d/sndr.sndr"},
        {"/d/x.sndr.bak", "/d/x.sndr.bak.sndr"},
        {"", ".sndr"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(ZBFileTypes::WithDocumentExtension(path), expected) << path;
}

} // namespace
