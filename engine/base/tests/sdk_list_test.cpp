/*
 * Checks a list that stores element pointers in nodes allocated by the block, and the initial
 * fields of the characters put into it. The list does not own its elements: the test holds them in
 * unique_ptrs, whose targets stay put while the vector grows. Positions are walked from the head
 * until GetNext yields null.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/ocr_char.h"

namespace {

using namespace engine;

TEST(CSDKList, BlocksPositionsAndRemoveAll) {
    COCRCharList list(10);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);

    std::vector<std::unique_ptr<COCRChar>> chars;
    for (int i = 0; i < 11; ++i) {
        chars.push_back(std::make_unique<COCRChar>(static_cast<uint16_t>(0x41 + i), 12));
        ASSERT_NE(list.AddTail(chars.back().get()), nullptr);
    }
    EXPECT_EQ(list.GetCount(), 11);
    EXPECT_EQ(list.BlockCount(), 2) << "11 elements in blocks of 10";

    SDKPosition pos = list.GetHeadPosition();
    int i = 0;
    SDKPosition tail = nullptr;
    while (pos != nullptr) {
        // GetNext returns the element at pos and moves pos on, so the tail position has to be
        // saved before the call.
        tail = pos;
        EXPECT_EQ(list.GetNext(pos), chars[i].get()) << "elements come back in order";
        ++i;
    }
    EXPECT_EQ(i, 11) << "GetNext on the tail leaves a null position";
    EXPECT_EQ(list.GetAt(tail), chars[10].get());

    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.BlockCount(), 0);
    EXPECT_EQ(chars[3]->chosenCode, 0x44) << "the elements outlive the list's nodes";

    list.AddTail(chars[0].get());
    EXPECT_EQ(list.BlockCount(), 1) << "refilled lists allocate new blocks";
    EXPECT_EQ(list.GetAt(list.GetHeadPosition()), chars[0].get());
}

TEST(COCRChar, ConstructedFields) {
    const COCRChar c(0xA4A4, 12);
    EXPECT_EQ(c.value, 1);
    EXPECT_EQ(c.candidateCount, 1);
    EXPECT_EQ(c.candidateCodes[0], 0xA4A4);
    EXPECT_EQ(c.firstAuxiliary[0], 1);
    EXPECT_EQ(c.secondAuxiliary[0], 0);
    EXPECT_EQ(c.auxiliaryValue, 1);
    // The OR is 0 only if all four edges are 0, so one check covers them.
    EXPECT_EQ(c.left | c.top | c.right | c.bottom, 0);
    EXPECT_EQ(c.chosenCode, 0xA4A4);
    EXPECT_EQ(c.secondValue, 0);
    EXPECT_EQ(c.kind, 12);
}

}  // namespace
