// ocrtool version: prints the engine's version text.
// ocrtool languages: lists the recognition languages, one
// "key<TAB>mode mask<TAB>state" line each, sorted by key; the state is
// "reads" when this build reads the language's lines, else the module it
// lacks ("the Arabic module is not built").

#include <cstdio>

#include "api/engine_state.h"
#include "api/facade/qx_ocr_controller.h"
#include "api/line/line_driver.h"
#include "commands.h"

namespace ocrtool {

int RunVersion(const Arguments& arguments) {
    if (!arguments.empty()) {
        std::fprintf(stderr, "usage: ocrtool version\n");
        return 2;
    }
    char version[engine::kOcrVersionSize];
    engine::OcrGetVersion(version);
    std::printf("%s\n", version);
    return 0;
}

int RunLanguages(const Arguments& arguments) {
    if (!arguments.empty()) {
        std::fprintf(stderr, "usage: ocrtool languages\n");
        return 2;
    }
    using Controller = engine::QXOCRController;
    const auto& table = Controller::sharedInstance().dictionaryOfAvailableOCRLanguages();
    for (const auto& key : Controller::arrayOfAvailableOCRLanguages()) {
        const uint32_t mask = table.at(key);
        const char* missing = engine::MissingLineModule(static_cast<int16_t>(mask & engine::kModeLanguageMask));
        if (missing == nullptr) {
            std::printf("%s\t0x%X\treads\n", key.c_str(), mask);
        } else {
            std::printf("%s\t0x%X\tthe %s module is not built\n", key.c_str(), mask, missing);
        }
    }
    return 0;
}

}  // namespace ocrtool
