// Lines that hold an e-mail or web address: "l l" before "www" reads "/ /",
// commas are full stops, and narrow spaces around the dots of an e-mail
// address go.
#include <algorithm>

#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"

namespace engine::modules {

using namespace line_support;

namespace {

// Moves the candidate with `code` to the front, searched from `from` on;
// without it the code's class takes the last slot with distance 1.
void ForceCode(const LangModule& module, CharNode* node, uint16_t code, int from) {
    const int count = std::min<int>(node->candidateCount, kCandidateSlots);
    if (count == 0) return;
    for (int i = from; i < count; ++i) {
        if (CodeOf(module, node->classes[i]) == code) {
            MoveCandidateToFront(node->classes, node->distances, i);
            return;
        }
    }
    const ModuleSpec& spec = module.moduleSpec;
    for (int c = 0; c < spec.classCount; ++c) {
        if (spec.alphabet[c] != code) continue;
        node->classes[count - 1] = static_cast<uint16_t>(c);
        node->distances[count - 1] = 1;
        MoveCandidateToFront(node->classes, node->distances, count - 1);
        return;
    }
}

}  // namespace

void LangModule::ApplyAddressRules(LineContext& context) {
    CharNode* line = context.line;
    if (line == nullptr) return;
    auto code = [&](const CharNode* n) { return n->space ? kSpaceCode : CodeOf(*this, n->classes[0]); };
    auto isW = [&](const CharNode* n) { return n && !n->space && (code(n) == 'w' || code(n) == 'W'); };
    CharNode* mark = nullptr;
    for (CharNode* n = line->firstChild; n && mark == nullptr; n = n->next) {
        if (n->space) continue;
        if (code(n) == '@' || (isW(n) && isW(n->next) && isW(n->next->next))) mark = n;
    }
    if (mark == nullptr) return;
    const bool email = code(mark) == '@';

    CharNode* b1 = mark->prev;
    CharNode* b2 = b1 ? b1->prev : nullptr;
    if (!email && b1 && b2 && !b1->space && !b2->space) {
        const uint16_t t = code(b1), u = code(b2);
        bool checkSecond = true;
        if (CodeIn(t, "1Il|")) {
            if (CodeIn(u, "/1Il|"))
                ForceCode(*this, b1, '/', 0);
            else
                checkSecond = false;
        }
        if (checkSecond && CodeIn(u, "1Il|") && CodeIn(t, "/1Il|")) ForceCode(*this, b2, '/', 0);
    }

    const int W = context.glyphWidth;
    for (CharNode* n = line->firstChild; n;) {
        CharNode* next = n->next;
        if (n->space) {
            const bool byDot = (n->prev && (code(n->prev) == '.' || code(n->prev) == '@')) ||
                               (next && (code(next) == '.' || code(next) == '@'));
            if (byDot && email && Width(n) * 10 < W * 8) LayoutTree::ReleaseChar(context.tree, n);
        } else if (code(n) == ',') {
            ForceCode(*this, n, '.', 1);
        }
        n = next;
    }
}

}  // namespace engine::modules
