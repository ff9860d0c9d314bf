// The font viewer's SetFont of the interface face (UbuntuRegular), with and without the fallback
// faces (Noto Sans CJK, Noto Emoji, DejaVu Sans Mono, as the program adds them), beside its floor in
// the same run: FreeType's own walk of the charmaps of the same faces. SetFont also filters, sorts
// and merges the lists, fills them up to whole pages and writes the first page's 25 cells.

#include "BuildPaths.h"
#include "views/dialogs/ZBDialogFontViewer.h"

#include "document/ZBTestEnvironment_testutil.h"

#include "v_graphics2d/v_Graphics2D.h"
#include "v_graphics2d/v_Graphics2DResources.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

struct Faces {
    std::int32_t ubuntu = -1;
    std::vector<std::int32_t> fallbacks;
    static const Faces& Get() {
        static const Faces faces = [] {
            v::Graphics2DResources& resources = v::Graphics2DResources::GetInstance();
            Faces f;
            f.ubuntu = resources.OpenFontFile(std::string(buildpaths::FontDir()) + "/UbuntuRegular.ttf");
            for (const char* path :
                 {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", buildpaths::EmojiFont(),
                  "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"}) {
                f.fallbacks.push_back(resources.OpenFontFile(path));
                v::Graphics2D::AddFallbackFont(f.fallbacks.back());
            }
            return f;
        }();
        return faces;
    }
};

// Floor: the charmap walk of the interface face, and with range(0) of every fallback face too.
void BM_CharmapWalk(benchmark::State& state) {
    const Faces& faces = Faces::Get();
    v::Graphics2DResources& resources = v::Graphics2DResources::GetInstance();
    std::vector<std::int32_t> walked{faces.ubuntu};
    if (state.range(0) != 0)
        walked.insert(walked.end(), faces.fallbacks.begin(), faces.fallbacks.end());
    for (auto _ : state) {
        std::size_t count = 0;
        for (const std::int32_t id : walked)
            count += resources.GetCodePoints(resources.GetFont(id)).size();
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_CharmapWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The page's SetFont of the interface face; range(0) switches the fallback setting on.
void BM_FontViewSetFont(benchmark::State& state) {
    const Faces& faces = Faces::Get();
    ZBTestEnvironment settings;
    settings.Config().SetBool("general.fontviewer.fallback", state.range(0) != 0);
    ZBFontView::Ptr page(new ZBFontView(&settings));
    for (auto _ : state) {
        page->SetFont(-1);
        page->SetFont(faces.ubuntu);
        benchmark::DoNotOptimize(page->GetCodePoints().size());
    }
}
BENCHMARK(BM_FontViewSetFont)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
