/*
 * Stands in for a language module, so the line driver can be tested on results the test chose. A
 * FakeModuleScope installs the function tables below, and the driver's calls then land in one
 * shared FakeModule. Line reading records its arguments there and encodes the entries set there
 * into the result buffer. A test therefore fills in FakeModule after creating the scope, whose
 * constructor resets it.
 */
#include "line_fixture.h"

#include <cstring>

#include "modules/common/lang_module.h"

namespace linedriver_test {
namespace {

// Stores the low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

int FakeRecognizeLine(uint8_t* buffer, uint8_t classFlags, int16_t languageIndex, engine::BITMAPPTR lineImage) {
    FakeModule& m = FakeModule::Get();
    ++m.calls;
    m.classFlags = classFlags;
    m.languageIndex = languageIndex;
    m.imageWidth = lineImage.header->biWidth;
    m.imageHeight = lineImage.header->biHeight;
    const engine::modules::LineGrey grey = engine::modules::CurrentLineGrey();
    if (grey.pixels != nullptr)
        m.grey.assign(grey.pixels, grey.pixels + static_cast<size_t>(grey.width) * (grey.height + grey.below));
    m.greyBelow = grey.below;
    // A result of 0 leaves the buffer untouched, though the call is already recorded.
    if (m.result == 0) return 0;
    const size_t entrySize = m.wide ? 12 : 10;
    size_t i = 0;
    for (const FakeEntry& e : m.entries) {
        uint8_t* p = buffer + 2 + i * entrySize;
        // Entries must end within 6146 bytes, count word included: 512 wide ones fill it exactly
        // (2 + 512 * 12), and 614 narrow ones end at 6142.
        if (2 + (i + 1) * entrySize > 6146) break;
        if (m.wide) {
            Put16(p, e.code);
            Put16(p + 2, e.confidence);
            p += 4;
        } else {
            p[0] = static_cast<uint8_t>(e.code);
            p[1] = static_cast<uint8_t>(e.confidence);
            p += 2;
        }
        Put16(p, static_cast<uint16_t>(e.left));
        Put16(p + 2, static_cast<uint16_t>(e.right));
        Put16(p + 4, static_cast<uint16_t>(e.top));
        Put16(p + 6, static_cast<uint16_t>(e.bottom));
        ++i;
    }
    // A set count is written as it is, so it can differ from the number of entries in the buffer.
    Put16(buffer, static_cast<uint16_t>(m.count >= 0 ? m.count : static_cast<int32_t>(i)));
    // Match bytes start right after the last entry written, at offset 32 for three narrow entries.
    for (size_t k = 0; !m.wide && k < m.matches.size() && k < i; ++k) buffer[2 + i * entrySize + k] = m.matches[k];
    return 1;
}

const engine::LanguageModuleOps kFakeOps = {[](int16_t) {
                                                ++FakeModule::Get().opens;
                                                return 1;
                                            },
                                            [] {
                                                ++FakeModule::Get().closes;
                                                return 1;
                                            },
                                            FakeRecognizeLine};

const engine::LanguageDataServices kFakeData = {[](int16_t, const char*) { return 1; }, [] { return 1; },
                                                [](int16_t, const char*) { return 1; }, [] {}};

}  // namespace

// The tables hold captureless functions, so they reach their state through this single instance.
FakeModule& FakeModule::Get() {
    static FakeModule module;
    return module;
}

FakeModuleScope::FakeModuleScope(engine::LanguageFamily family)
    : m_module(engine::SetLanguageModule, family, &kFakeOps), m_data(engine::SetLanguageDataServices, &kFakeData) {
    FakeModule::Get().Reset();
}

// Closes what the fake module opened before the guards put the previous
// module and loaders back.
FakeModuleScope::~FakeModuleScope() {
    engine::FreeRecogLanguages();
}

std::u16string Text(const uint16_t* text) {
    std::u16string s;
    while (*text != 0) s.push_back(static_cast<char16_t>(*text++));
    return s;
}

}  // namespace linedriver_test
