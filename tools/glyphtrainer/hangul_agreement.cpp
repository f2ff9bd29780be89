/*
 * Scores how often the bar and stem analyses read back from a rendered syllable the vowel code
 * held in its layout record. MeasureAgreement receives syllables face by face from
 * ForEachHangulGlyph, renders them at the given sizes and tallies the codes per layout type. Each
 * image goes through AnalyseSyllable, which flips it, projects the ink profiles and only then runs
 * the analysis for the type, because the analyses take the profiles' maxima and split row as
 * input.
 */
#include "hangul_agreement.h"

#include <cstdio>

#include "hangul_layout_table.h"
#include "modules/korean/hangul/hangul_bar_analysis.h"
#include "modules/korean/hangul/hangul_stem_analysis.h"

namespace hangullayout {

using engine::korean::hangul::PixelView;
using engine::korean::hangul::SyllableProfiles;

bool AnalyseSyllable(const cjkglyphs::Ink& ink, const uint8_t recordBytes[6], AnalysedSyllable* out) {
    AnalysedSyllable& a = *out;
    for (int i = 0; i < 6; ++i) a.record.bytes[i] = recordBytes[i];
    // Set before the first early return, so AnalysedVowelCode, which ignores the result, still
    // gets the record's code.
    a.vowel = a.record.Code(2);
    if (ink.empty()) return false;
    const int W = ink.width, H = ink.height;
    a.width = W;
    a.height = H;
    // The engine's images are stored bottom-up: row 0 is the syllable's bottom.
    a.pixels.assign(static_cast<size_t>(W) * H, 0);
    for (int r = 0; r < H; ++r) {
        for (int c = 0; c < W; ++c) {
            // With H = 40, row 0 is copied from source row 39; any nonzero ink value becomes 1.
            a.pixels[static_cast<size_t>(r) * W + c] = ink.pixels[static_cast<size_t>(H - 1 - r) * W + c] != 0 ? 1 : 0;
        }
    }
    // The view points into a.pixels, so the vector must not be resized while the view is in use.
    const PixelView view = a.View();
    SyllableProfiles& p = a.profiles;
    if (p.Allocate(W, H) != 0) return false;
    engine::korean::hangul::ProjectSyllableColumns(view, p.columnInk, W, &p.maxColumnInk, &p.maxColumnIndex, W, 0, H);
    engine::korean::hangul::ProjectSyllableRows(view, p.rowInk, W, H, &p.maxRowInk, &p.splitRow, W,
                                                engine::korean::hangul::SplitRowModeOf(a.record));
    // Starts as the record's code, which therefore stands for layout types that run neither
    // analysis.
    int32_t result = a.vowel;
    engine::korean::hangul::SyllableMeasures& m = a.measures;
    m = {};
    // Types that skip the horizontal-bar analysis keep both bar edges on the split row.
    m.barTop = p.splitRow;
    m.barBottom = p.splitRow;
    const int T = a.record.Type();
    if (T == 22 || T == 32 || T == 43) {
        engine::korean::hangul::AnalyseHorizontalBar(view, p.columnInk, p.rowInk, p.columnSpan, W, H, p.maxColumnInk,
                                                     p.maxColumnIndex, p.maxRowInk, p.splitRow, a.record, &result,
                                                     &m.barRows, &m.barTop, &m.barBottom, H, W);
    } else if (T == 21 || T == 33 || T == 41) {
        engine::korean::hangul::AnalyseVerticalStem(view, p.columnInk, p.rowInk, W, H, p.maxColumnIndex, a.record,
                                                    &result, &m.lowerTop, &m.stemLeft, &m.stem2Left, &m.stemCount);
    }
    a.vowel = result;
    return true;
}

int AnalysedVowelCode(const cjkglyphs::Ink& ink, const uint8_t recordBytes[6]) {
    AnalysedSyllable a;
    AnalyseSyllable(ink, recordBytes, &a);
    return a.vowel;
}

void ForEachHangulGlyph(const std::vector<cjkglyphs::FaceSpec>& faces, int stride,
                        const std::function<void(const cjkglyphs::Face&, char32_t, const uint8_t*)>& visit) {
    const std::vector<cjkglyphs::ClassEntry> plan = cjkglyphs::ClassPlan(engine::cjk::CjkScript::kKorean);
    for (const cjkglyphs::FaceSpec& faceInfo : faces) {
        const cjkglyphs::Face face(faceInfo);
        if (!face.ok()) continue;
        // A stride below 1 counts as 1, since a zero step would never end. Steps count plan
        // positions, not visits, so a glyph missing from one face does not shift which syllables
        // are tried; stride 10 tries 0, 10, up to 2340.
        for (size_t c = 0; c < plan.size() && c < 2350; c += static_cast<size_t>(stride < 1 ? 1 : stride)) {
            // Lives only for the duration of the visit; a visitor that keeps the record must copy
            // it.
            uint8_t record[kRecordBytes];
            if (!RecordOf(plan[c].character, record) || !face.HasGlyph(plan[c].character)) continue;
            visit(face, plan[c].character, record);
        }
    }
}

Agreement MeasureAgreement(const std::vector<cjkglyphs::FaceSpec>& faces, const std::vector<int>& sizes, int stride) {
    Agreement a;
    ForEachHangulGlyph(faces, stride, [&](const cjkglyphs::Face& face, char32_t syllable, const uint8_t* record) {
        const int T = record[0];
        bool analysed = false;
        // This filter also keeps T inside the 50-entry tallies, as the largest analysed type is
        // 43.
        for (int t : kAnalysedTypes) analysed = analysed || t == T;
        if (!analysed) return;
        for (int size : sizes) {
            const cjkglyphs::Ink ink = face.Render(syllable, size, 128);
            // Skipped before counting, so empty renders do not lower the share.
            if (ink.empty()) continue;
            const int code = AnalysedVowelCode(ink, record);
            ++a.measured[T];
            if (code == record[2]) {
                ++a.agreed[T];
            } else {
                ++a.wrong[{T, record[2], code}];
            }
        }
    });
    return a;
}

std::string AgreementText(const Agreement& a) {
    std::string out;
    char buffer[64];
    for (int t : kAnalysedTypes) {
        // 97 agreements in 100 renders of type 21 give "21 97.0% (100)"; a type with no renders
        // prints 0.0% (0).
        std::snprintf(buffer, sizeof buffer, "%s%d %.1f%% (%d)", out.empty() ? "" : " ", t, 100.0 * a.Share(t),
                      a.measured[t]);
        out += buffer;
    }
    return out;
}

}  // namespace hangullayout
