/*
 * Turns the boxes of one text line into character nodes with candidates, by running a table of
 * stages in fixed order over one shared line context. Segmentation chooses a path of hypotheses,
 * the hypotheses on it are written over the line's nodes, and the later stages are run on the line
 * after that. The result is 1 once a path was chosen and the chain ran through, 0 when it stopped
 * earlier.
 */
#include "modules/korean/korean_line.h"

#include <memory>
#include <new>

#include "base/engine_status.h"
#include "modules/korean/korean_final_passes.h"
#include "modules/korean/korean_line_prepass.h"
#include "modules/korean/korean_module.h"
#include "modules/korean/korean_segment.h"

namespace engine::korean {
namespace {

int PrepareContextHypotheses(KoreanLineContext* ctx) {
    return ctx->PrepareHypotheses();
}
void ReleaseContextHypotheses(KoreanLineContext* ctx) {
    ctx->ReleaseHypotheses();
}

constexpr uint16_t kUnreadCode = '?';
constexpr uint16_t kUnreadDistance = 5000;

}  // namespace

// The initialisers are matched to the members by position, so a stage added or moved in
// KoreanLineStages must be added or moved here too.
const KoreanLineStages& DefaultKoreanLineStages() {
    static const KoreanLineStages stages{
        PrepareLineBoxes,         PrepareContextHypotheses, ChooseSegmentationPath, CommitSegmentationPath,
        RefineSegmentationPath,   ApplyLineRules,           WriteSegmentNodes,      ApplyHangulCharRules,
        FixPunctuationMarks,      InsertWordSpaces,         VerifyHangulSyllables,  KoreanModule::OutputLineResult,
        ReleaseContextHypotheses,
    };
    return stages;
}

void CopySegmentToNode(cjk::SegmentHypothesis* hypothesis, LayoutNode* node) {
    if (hypothesis == nullptr || node == nullptr) return;
    CandidateList& cand = hypothesis->cand;
    if (cand.count == 0) {
        cand.codes[0] = kUnreadCode;
        cand.aux[0] = 0;
        cand.dist[0] = kUnreadDistance;
        cand.count = 1;
    }
    node->box = hypothesis->box;
    const int count = cand.count < kMaxCandidates ? cand.count : kMaxCandidates;
    node->cand.count = static_cast<uint16_t>(count);
    for (int i = 0; i < count; ++i) {
        node->cand.codes[i] = cand.codes[i];
        node->cand.aux[i] = cand.aux[i];
        node->cand.dist[i] = cand.dist[i];
    }
    node->cand.reject = cand.reject;
}

// Reuses the line's nodes from left to right. With five nodes and three valid hypotheses, three
// nodes are overwritten and two released; with three nodes and five hypotheses, two are inserted
// after the last written one.
void WriteSegmentNodes(KoreanLineContext* ctx) {
    if (ctx == nullptr || ctx->lineNode == nullptr) return;
    LayoutNode* node = ctx->lineNode->child;
    LayoutNode* written = nullptr;
    const int count = ctx->segmentCount < static_cast<int>(ctx->segments.size())
                          ? ctx->segmentCount
                          : static_cast<int>(ctx->segments.size());
    for (int i = 0; i < count; ++i) {
        const int h = ctx->segments[static_cast<size_t>(i)];
        // An invalid index uses up no node, so the written nodes stay contiguous.
        if (!ctx->hypotheses.Valid(h)) continue;
        if (node == nullptr) {
            // The box is only a placeholder, which CopySegmentToNode overwrites.
            node = LayoutTree::InsertChar(ctx->tree, ctx->lineNode, written, nullptr, BoxRect{-1, 0, 0, 0}, 0);
            if (node == nullptr) return;
            node->cand = CandidateList{};
        }
        CopySegmentToNode(&ctx->hypotheses.at(h), node);
        written = node;
        node = node->next;
    }
    while (node != nullptr) {
        // The successor is read before the node is released.
        LayoutNode* next = node->next;
        LayoutTree::ReleaseChar(ctx->tree, node);
        node = next;
    }
}

int RecognizeTextLine(LayoutTree* tree, LayoutNode* lineNode, uint8_t rotation, int32_t flow, uint16_t classFlags,
                      uint8_t hanjaVariant, BITMAPPTR lineImage) {
    return RecognizeTextLineWith(tree, lineNode, rotation, flow, classFlags, hanjaVariant, lineImage, nullptr, nullptr);
}

int RecognizeTextLineWith(LayoutTree* tree, LayoutNode* lineNode, uint8_t rotation, int32_t flow, uint16_t classFlags,
                          uint8_t hanjaVariant, BITMAPPTR lineImage, cjk::SegmentClassifier* classifier,
                          const KoreanLineStages* stages) {
    if (lineNode == nullptr) return 0;
    const KoreanLineStages& run = stages != nullptr ? *stages : DefaultKoreanLineStages();
    // Gets the address of the local image handle and may replace it, so the context takes
    // lineImage only afterwards.
    run.prepareLineBoxes(&lineImage, tree, lineNode);

    std::unique_ptr<KoreanLineContext> owned(new (std::nothrow) KoreanLineContext);
    if (owned == nullptr) return 0;
    KoreanLineContext& ctx = *owned;
    const int16_t count = ClassifyBoxShapes(lineNode, flow, ctx.boxSizes.data(), ctx.boxGaps.data(),
                                            ctx.boxShapes.data(), &ctx.widthStats, &ctx.heightStats, &ctx.gapStats);
    if (count < 1 || count > kMaxLineBoxes) return 0;
    ctx.boxCount = count;
    ctx.lineImage = lineImage;
    ctx.tree = tree;
    ctx.lineNode = lineNode;
    ctx.rotation = rotation;
    ctx.flow = flow;
    ctx.classFlags = classFlags;
    ctx.hanjaVariant = hanjaVariant != 0 ? 1 : 0;
    ctx.classifier = classifier;
    ctx.pathLength = 0;
    ctx.digitHeight = ctx.digitWidth = 0;
    ctx.hangulHeight = ctx.hangulWidth = 0;
    ctx.letterHeight = ctx.letterWidth = 0;

    // The arrays are given back once, on every way out from here.
    struct Release {
        const KoreanLineStages& run;
        KoreanLineContext* ctx;
        // Declared after `owned`, so it is destroyed first and the context still exists here. It
        // also runs when prepareHypotheses fails, so the release stage must cope with a partial
        // preparation.
        ~Release() { run.releaseHypotheses(ctx); }
    } release{run, &ctx};
    if (run.prepareHypotheses(&ctx) != kStatusOk) return 0;
    if (run.chooseSegmentationPath(&ctx) == 0) return 0;
    run.commitSegmentationPath(&ctx);
    run.refineSegmentationPath(&ctx);
    run.applyLineRules(&ctx);
    run.writeSegmentNodes(&ctx);
    run.applyHangulCharRules(&ctx);
    // Must precede the word spaces: it compares each mark with its direct neighbours, and the
    // spacing classes depend on the codes it settles.
    run.fixPunctuationMarks(&ctx);
    run.insertWordSpaces(&ctx);
    run.verifyHangulSyllables(&ctx);
    run.outputLineResult(&ctx.lineImage, tree, lineNode, flow, rotation);
    // Not part of the stage table, so it runs with a caller's own stages too. It needs the three
    // syllables as direct siblings; a space node between them prevents the change.
    FixFormalEndings(&ctx);
    return 1;
}

}  // namespace engine::korean
