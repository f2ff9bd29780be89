// The wire format pinned byte for byte: one golden package per category, built
// through the builders (or the model where the phone has no builder), and the
// header's edge cases.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "phonelink/protocol/protocol_command_data_model.h"
#include "phonelink/protocol/protocol_data_model.h"
#include "phonelink/protocol/protocol_message_data_factory.h"
#include "phonelink/protocol/protocol_string_data_model.h"
#include "phonelink/protocol/tests/test_bytes.h"

namespace skl::protocol {
namespace {

using test::FromHex;
using test::ToHex;
using F = SKLProtocolMessageDataFactory;

using test::kGuid;

// The package is built by a function so that each row can pick a builder or set up a model by
// hand, and hex is the exact result in lower case.
struct GoldenRow {
    const char* name;
    std::function<ByteData()> build;
    const char* hex;
};

TEST(ProtocolWire, GoldenPackagePerCategory) {
    // Short packages are version, category, encoding, a 16-bit data size, the content, an XOR
    // checksum, a 16-bit total size and four 0xFE. The rows from "request to send" on use the long
    // form: a 36-byte GUID sits before a 32-bit data size, and there is no footer. Numbers are low
    // byte first. These strings are the contract with the other end, so a changed one means a
    // changed protocol.
    const GoldenRow rows[] = {
        {"worked example: text Hi in UTF-8",
         [] {
             // The encoding has to be set before writing. "Hi" then takes two bytes, and the total
             // size is 5 + 2 + 1 = 8.
             SKLProtocolStringDataModel m("Hi", 4);
             m.header().setDataEncoding(2);
             return m.messageData();
         },
         "04040202004869210800fefefefe"},
        {"application info", [] { return F::messageDataWithOriginalString_originalStringCategoryType("Notes;2.1", 1); },
         "04010112004e006f007400650073003b0032002e003100431800fefefefe"},
        {"device info",
         [] { return F::messageDataWithOriginalString_originalStringCategoryType("Pixel;14;Android", 2); },
         "040201200050006900780065006c003b00310034003b0041006e00640072006f0069006400312600fefefefe"},
        {"language command", [] { return SKLProtocolCommandDataModel(6, 3).messageData(); },
         "040300010006000700fefefefe"},
        {"text of unknown type 3 becomes category 4 in UTF-16",
         [] { return F::messageDataWithOriginalString_originalStringCategoryType("H\xC3\xA9", 3); },
         "04040104004800e900a40a00fefefefe"},
        {"debug request", [] { return SKLProtocolDataModel(SKLProtocolDataHeader(4, 0, 5, 0, {})).messageData(); },
         "0405000000010600fefefefe"},
        {"connect status 1", [] { return F::messageDataWithConnectStatus(1); }, "0406010000030600fefefefe"},
        {"connect status 0", [] { return F::messageDataWithConnectStatus(0); }, "0406000000020600fefefefe"},
        {"media command", [] { return F::messageDataWithMediaCommandAction(2); }, "040700010002000700fefefefe"},
        {"laser point",
         [] {
             // 300 is 0x012c and travels as 2c 01, 200 as c8 00. The XOR of the header and these
             // four bytes gives the checksum ed.
             return F::messageDataWithPresentLaserPoint({300, 200});
         },
         "04080004002c01c800ed0a00fefefefe"},
        {"presentation size",
         [] {
             return F::messageDataWithPresentScreenSize({1080, 1920});
         },
         "040900040038048007b20a00fefefefe"},
        {"application mode", [] { return F::messageDataWithAppMode(3); }, "040a000100030c0700fefefefe"},
        {"clear all strokes", [] { return F::messageDataWithClearAllStrokePoint(); }, "040f0100000a0600fefefefe"},
        {"pen style",
         [] {
             // The content is type 1, width 5, then alpha ff, red 7f, green 00 and blue ff. Red is
             // 0.5 * 255 = 127.5 with the fraction cut.
             return F::messageDataWithPenWidth_penColor(5, ProtocolColor{0.5, 0, 1, 1});
         },
         "040f0206000105ff7f00ff740c00fefefefe"},
        {"drawing area",
         [] {
             // The same layout as the presentation size, two 16-bit values, but under category 15
             // with encoding 3.
             return F::messageDataWithStrokeDrawingArea({640, 480});
         },
         "040f0304008002e0016f0a00fefefefe"},
        {"stroke begin frame",
         [] {
             // A begin frame has a fixed 19 bytes instead of a footer. Its data size stays 0
             // although a point follows, the checksum 15 comes right after the point, and nine
             // zero bytes fill the rest.
             return F::messageDataWithStrokeBeginPoint({10, 20});
         },
         "040f0000000a00140015000000000000000000"},
        {"cloud link is UTF-8 whatever the type",
         [] { return F::messageDataWithSharedLinkString_cloudType("https://x.example/\xC3\xBC", 1); },
         "041001140068747470733a2f2f782e6578616d706c652fc3bc3e1a00fefefefe"},
        {"text stamp is UTF-16 under encoding 2",
         [] {
             // The data size 0x13 is 19: one style byte, four 16-bit values for the rectangle and
             // ten bytes for five UTF-16 characters.
             return F::messageDataWithQXCommandString_fontStyle_inRect("12:30", 2, {10, 20, 300, 40});
         },
         "0411021300020a0014002c012800310032003a0033003000271900fefefefe"},
        {"Wi-Fi join",
         [] { return F::messageDataWithWifiSSID_sourceIP_port_password("HomeNet", "192.168.1.7", 1111, "secret"); },
         "0419006000486f6d654e6574000000000000000000000000000000000000000000000000003139322e3136382e312e370000"
         "000000000000000000000000000000000057047365637265740000000000000000000000000000000000000000000000000000656600f"
         "efefefe"},
        {"request to send",
         [] { return F::messageDataWithNumberOfFile_totalSize_fileUse_fileGuid(2, 70000, 1, kGuid); },
         "041c0030313233616263642d343536372d383965662d303132332d343536373839616263646566080000000200701101000001"},
        {"file information",
         [] { return F::messageDataWithFilePath_fileSize_totalSegment_fileGuid("/a/b.m4a", 70000, 2, kGuid); },
         "041d0130313233616263642d343536372d383965662d303132332d343536373839616263646566160000002f0061002f0062002e00"
         "6d0034006100701101000002"},
        {"file segment",
         [] {
             // The data size counts the three bytes 01 06 00 for use, language and index as well
             // as the content, so three content bytes give 6.
             return F::messageDataWithFileUse_language_segmentIndex_content_fileGuid(1, 6, 0, {0, 1, 2}, kGuid);
         },
         "041e0030313233616263642d343536372d383965662d30313233"
         "2d34353637383961626364656606000000010600000102"},
        {"plain string, long form",
         [] {
             // The GUID is set by hand because the row compares the whole package, and the string
             // itself is written as in the first row but without a footer.
             SKLProtocolStringDataModel m("Hi", 31);
             m.header().setDataEncoding(2);
             m.header().setGuid(kGuid);
             return m.messageData();
         },
         "041f0230313233616263642d343536372d383965662d303132332d343536373839616263646566020000004869"},
    };
    for (const GoldenRow& row : rows) EXPECT_EQ(ToHex(row.build()), row.hex) << row.name;
}

// This package cannot be a golden row, since its GUID differs from call to call. The fixed parts
// are compared around it, and the GUID is checked for its form alone.
TEST(ProtocolWire, StatusNotificationCarriesAFreshGuid) {
    const ByteData a = F::messageDataWithStatusNotification_content(8, 11);
    const ByteData b = F::messageDataWithStatusNotification_content(8, 11);
    ASSERT_EQ(a.size(), 46u);
    EXPECT_EQ(ToHex(ByteView(a).subspan(0, 3)), "041b00");
    // Behind the GUID come the 32-bit data size 3, the subject 08 and the content 11 as 0b 00.
    EXPECT_EQ(ToHex(ByteView(a).subspan(39)), "03000000080b00");
    const std::string guid(a.begin() + 3, a.begin() + 39);
    EXPECT_EQ(guid.size(), 36u);
    for (size_t i = 0; i < guid.size(); ++i) {
        // The dashes split the 36 characters into groups of 8, 4, 4, 4 and 12. The other places
        // must be lower-case hex digits.
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(guid[i], '-');
        else
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(guid[i])) && !std::isupper(guid[i])) << guid;
    }
    EXPECT_NE(ByteData(a.begin() + 3, a.begin() + 39), ByteData(b.begin() + 3, b.begin() + 39));
}

TEST(ProtocolWire, HeaderForms) {
    SKLProtocolDataModel empty;
    const ByteData e = empty.messageData();
    // Five bytes of header and seven of footer with no content between them, the smallest short
    // package. Its total size is 6 because the two size bytes and the terminator are not counted.
    EXPECT_EQ(e.size(), 12u);
    EXPECT_EQ(empty.header().totalSize(), 6);
    EXPECT_EQ(empty.header().checkSum(), 4 ^ 0 ^ 0 ^ 0 ^ 0);

    // 25 is the last category in the short form and 26 the first in the long one, so these two
    // headers pin the border from both sides.
    SKLProtocolDataHeader h25(4, 0, 25, 0, std::string("ignored"));
    EXPECT_EQ(h25.headerLength(), 5u);
    EXPECT_EQ(h25.footerLength(), 7u);
    EXPECT_FALSE(h25.guid() && h25.guid()->size() == 36);
    SKLProtocolDataHeader h26(4, 0, 26, 0, std::string("ignored"));
    EXPECT_EQ(h26.headerLength(), 43u);
    EXPECT_EQ(h26.footerLength(), 0u);
    ASSERT_TRUE(h26.guid());
    // The GUID given was seven characters long. The long form needs exactly 36 bytes to keep the
    // data size at its place, so a text of another length is not kept as it is.
    EXPECT_EQ(h26.guid()->size(), 36u);
    EXPECT_EQ(SKLProtocolDataModel(h26).messageData().size(), 43u);

    // The form follows the category at writing time.
    SKLProtocolStringDataModel model("A", 4);
    model.header().setCategory(31);
    // Long header, no footer, and "A" as two bytes of UTF-16. Had the form been fixed at
    // construction under category 4, the package would be 5 + 2 + 7 = 14 bytes.
    EXPECT_EQ(model.messageData().size(), 43u + 2);

    // Sizes that do not fit their field are written truncated to the low bytes.
    SKLProtocolDataHeader wide(4, 0x12345, 4, 0, {});
    // Of 0x12345 the low 16 bits 0x2345 remain and are written as 45 23.
    EXPECT_EQ(ToHex(wide.messageData()), "0404004523");

    // A range is a start and a length. The short data size follows the three leading bytes; the
    // long one follows those and the 36-byte GUID, 3 + 36 = 39. A field that the form does not
    // have is given as kNotFound with length 0.
    EXPECT_EQ(SKLProtocolDataHeader::rangeOfDataSizeWithProtocolCategory(25), (ProtocolRange{3, 2}));
    EXPECT_EQ(SKLProtocolDataHeader::rangeOfDataSizeWithProtocolCategory(26), (ProtocolRange{39, 4}));
    EXPECT_EQ(SKLProtocolDataHeader::rangeOfGuidWithProtocolCategory(4), (ProtocolRange{kNotFound, 0}));
    // The second argument is the length of the whole package here. The footer is its last seven
    // bytes, so 14 bytes put it at 7.
    EXPECT_EQ(SKLProtocolDataHeader::rangeOfFooterWithProtocolCategory_dataSize(4, 14), (ProtocolRange{7, 7}));
    EXPECT_EQ(SKLProtocolDataHeader::rangeOfFooterWithProtocolCategory_dataSize(27, 46), (ProtocolRange{kNotFound, 0}));
    const ByteData hi = FromHex("04040202004869210800fefefefe");
    // The checksum sits at 5 + 2 = 7 and must equal the XOR of the bytes before it. At index 6 the
    // byte is 0x69 while the bytes before it give 0x48.
    EXPECT_TRUE(SKLProtocolDataHeader::checkCheckSum_checkSumIndex(hi, 7));
    EXPECT_FALSE(SKLProtocolDataHeader::checkCheckSum_checkSumIndex(hi, 6));
}

TEST(ProtocolWire, HeaderReader) {
    const ByteData hi = FromHex("04040202004869210800fefefefe");
    auto h = SKLProtocolDataHeader::initWithByteData(hi);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->protocolVersion(), 4);
    EXPECT_EQ(h->category(), 4u);
    EXPECT_EQ(h->dataEncoding(), 2);
    EXPECT_EQ(h->dataSize(), 2);
    EXPECT_EQ(h->checkSum(), 0x21);
    EXPECT_EQ(h->totalSize(), 8);
    EXPECT_EQ(h->rangeOfContent(), (ProtocolRange{5, 2}));
    EXPECT_FALSE(h->guid());

    const ByteData status = F::messageDataWithStatusNotification_content(2, 0);
    auto l = SKLProtocolDataHeader::initWithByteData(status);
    ASSERT_TRUE(l);
    // The long form has neither checksum nor total size, and both read as kNotFound instead of 0,
    // which could be a real value. The casts are there because the getters are signed and
    // kNotFound is not.
    EXPECT_EQ(static_cast<uint64_t>(l->checkSum()), kNotFound);
    EXPECT_EQ(static_cast<uint64_t>(l->totalSize()), kNotFound);
    EXPECT_EQ(l->guid(), std::string(status.begin() + 3, status.begin() + 39));
    EXPECT_EQ(l->rangeOfContent(), (ProtocolRange{43, 3}));

    // Too short for its form: refused rather than read past the end.
    EXPECT_FALSE(SKLProtocolDataHeader::initWithByteData(ByteView(hi).subspan(0, 11)));
    EXPECT_FALSE(SKLProtocolDataHeader::initWithByteData(ByteView(status).subspan(0, 42)));
}

// The data size is found at a fixed offset behind the GUID, so a missing GUID must still take up
// its 36 bytes and one of 50 characters must not take more. Otherwise a reader would take the size
// from the wrong place.
TEST(ProtocolWire, LongHeaderAlwaysWritesThirtySixGuidBytes) {
    SKLProtocolDataHeader none(4, 0, 27, 0, {});
    none.setGuid(std::nullopt);
    EXPECT_EQ(none.messageData().size(), 43u);
    none.setGuid(std::string(50, 'a'));
    EXPECT_EQ(none.messageData().size(), 43u);
}

}  // namespace
}  // namespace skl::protocol
