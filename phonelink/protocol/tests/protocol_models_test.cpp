// Content models read back through the parser, and the models' edge cases.
#include <gtest/gtest.h>

#include <functional>

#include "phonelink/protocol/protocol_command_data_model.h"
#include "phonelink/protocol/protocol_data_model_factory.h"
#include "phonelink/protocol/protocol_file_data_models.h"
#include "phonelink/protocol/protocol_geometry_data_models.h"
#include "phonelink/protocol/protocol_init_connect_data_model.h"
#include "phonelink/protocol/protocol_message_data_factory.h"
#include "phonelink/protocol/protocol_pen_style_data_model.h"
#include "phonelink/protocol/protocol_sign_time_data_model.h"
#include "phonelink/protocol/protocol_status_notification_data_model.h"
#include "phonelink/protocol/protocol_string_data_model.h"
#include "phonelink/protocol/tests/test_bytes.h"

namespace skl::protocol {
namespace {

using test::FromHex;
using test::ToHex;
using F = SKLProtocolMessageDataFactory;
using Factory = SKLProtocolDataModelFactory;

// Parses a package and hands it back as the expected model type M, or null when parsing fails or
// another model comes out. The checks are EXPECT because gtest's ASSERT macros need a function
// that returns void, so a caller that wants to stop on null has to assert the result itself.
template <class M>
std::unique_ptr<M> Parse(const ByteData& package) {
    auto model = Factory::dataModelWithByteData(package);
    EXPECT_TRUE(model) << ToHex(package);
    auto* typed = dynamic_cast<M*>(model.get());
    EXPECT_TRUE(typed) << "wrong model for " << ToHex(package);
    if (!typed) return nullptr;
    // Ownership moves from the base pointer to the typed one. The release comes after the null
    // check, so a model of the wrong type is still freed by its first owner.
    model.release();
    return std::unique_ptr<M>(typed);
}

// The encoding is set after construction and before writing, because the content bytes and the
// data size are made from the header as it stands when messageData runs.
ByteData StringPackage(uint64_t category, int64_t encoding, const std::string& text) {
    SKLProtocolStringDataModel m(text, category);
    m.header().setDataEncoding(encoding);
    return m.messageData();
}

// A category and encoding with the length of content they carry.
struct ContentRow {
    // In the string test contentBytes is the length expected from the writer. In the refusal test
    // it is the length of content to put into the frame.
    uint64_t category;
    int64_t encoding;
    size_t contentBytes;
    const char* reason;
};

TEST(ProtocolModels, StringsByEncoding) {
    // 14 bytes in UTF-8: three for "caf", two for é, three for 中, four for the emoji and two
    // spaces. In UTF-16 the first seven characters take two bytes each and the emoji four, 18 in
    // all.
    const std::string text = "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80";  // café 中 😀
    const ContentRow rows[] = {
        {4, 2, text.size(), "encoding 2 is UTF-8"},
        {4, 1, 2 * 7 + 4, "other encodings are UTF-16LE (the emoji as a surrogate pair)"},
        {4, 0, 2 * 7 + 4, "encoding 0 is UTF-16LE too"},
        {16, 1, text.size(), "a cloud link is UTF-8 whatever the encoding byte"},
        {31, 2, text.size(), "plain string over the long form"},
    };
    for (const ContentRow& row : rows) {
        const ByteData package = StringPackage(row.category, row.encoding, text);
        auto model = Parse<SKLProtocolStringDataModel>(package);
        ASSERT_TRUE(model) << row.reason;
        // The size is read back from the header of the parsed package, so it shows which encoding
        // was really written. The string comparison alone would also pass if writer and reader
        // agreed on the wrong one.
        EXPECT_EQ(model->header().dataSize(), static_cast<int64_t>(row.contentBytes)) << row.reason;
        EXPECT_EQ(model->receivedString(), text) << row.reason;
    }
    // An odd trailing byte of UTF-16 and a lone surrogate become U+FFFD.
    EXPECT_EQ(DecodeText(FromHex("4100"
                                 "00d8"
                                 "42"),
                         ProtocolTextEncoding::Utf16LittleEndian),
              "A\xEF\xBF\xBD\xEF\xBF\xBD");
    // ff and 80 cannot start a UTF-8 character, and each bad byte gives its own U+FFFD instead of
    // one for the pair.
    EXPECT_EQ(DecodeText(FromHex("41ff80"), ProtocolTextEncoding::Utf8), "A\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(ProtocolModels, CommandsPointsSizes) {
    // Media commands (category 7), application modes (10) and language commands (3) share one
    // model, which reads the content as a single number.
    EXPECT_EQ(Parse<SKLProtocolCommandDataModel>(F::messageDataWithMediaCommandAction(3))->command(), 3);
    EXPECT_EQ(Parse<SKLProtocolCommandDataModel>(F::messageDataWithAppMode(2))->command(), 2);
    EXPECT_EQ(Parse<SKLProtocolCommandDataModel>(SKLProtocolCommandDataModel(38, 3).messageData())->command(), 38);

    // (-3.7, 12.9) travels as 0xFFFD and 12 and reads back unsigned.
    const ByteData point = F::messageDataWithPresentLaserPoint({-3.7, 12.9});
    // The content starts behind the five header bytes. -3.7 is cut toward zero to -3, which is
    // 0xFFFD in 16 bits and travels low byte first as fd ff, and 12.9 becomes 0c 00.
    EXPECT_EQ(ToHex(ByteView(point).subspan(5, 4)), "fdff0c00");
    EXPECT_EQ(Parse<SKLProtocolPointDataModel>(point)->point(), (ProtocolPoint{65533, 12}));
    EXPECT_EQ(Parse<SKLProtocolSizeDataModel>(F::messageDataWithPresentScreenSize({1280, 720}))->size(),
              (ProtocolSize{1280, 720}));
    // A drawing area shares category 15 with the strokes. Encoding 3 is what tells the parser to
    // read it as a size.
    auto area = Parse<SKLProtocolSizeDataModel>(F::messageDataWithStrokeDrawingArea({300, 400}));
    EXPECT_EQ(area->size(), (ProtocolSize{300, 400}));
    EXPECT_EQ(area->header().dataEncoding(), 3);
    // NaN and huge coordinates do not overflow the conversion.
    EXPECT_EQ(TruncateToInt64(std::numeric_limits<double>::quiet_NaN()), 0);
    // Casting a double that does not fit the integer type is undefined in C++, so the helper has
    // to clamp: 1e300 gives the largest int64_t, and NaN gives 0.
    EXPECT_EQ(TruncateToInt64(1e300), std::numeric_limits<int64_t>::max());
}

TEST(ProtocolModels, PenStyle) {
    const ByteData package = F::messageDataWithPenWidth_penColor(7, ProtocolColor{0.5, 0.25, 1.0, 1.0});
    // The bytes are type 1, width 7, then the colour as alpha, red, green, blue, although
    // ProtocolColor is filled with alpha last. Channels are scaled by 255 and cut: 0.5 gives 127
    // (7f) and 0.25 gives 63 (3f).
    EXPECT_EQ(ToHex(ByteView(package).subspan(5, 6)), "0107ff7f3fff");
    auto pen = Parse<SKLProtocolPenStyleDataModel>(package);
    EXPECT_EQ(pen->penType(), 1);
    EXPECT_EQ(pen->penWidth(), 7);
    ASSERT_TRUE(pen->penColor());
    EXPECT_DOUBLE_EQ(pen->penColor()->alpha, 1.0);
    // The red that went in as 0.5 comes back as 127 / 255, about 0.498, because the fraction was
    // cut when writing.
    EXPECT_DOUBLE_EQ(pen->penColor()->red, 127 / 255.0);
    // The type recorded is always 1.
    EXPECT_EQ(SKLProtocolPenStyleDataModel(std::nullopt, 9, 1).penType(), 1);
}

TEST(ProtocolModels, TextStampAndWifiJoin) {
    auto stamp = Parse<SKLProtocolSignTimeDataModel>(
        F::messageDataWithQXCommandString_fontStyle_inRect("2026/12/12 \xE4\xB8\xAD", 3, {1, 2, 3, 4}));
    EXPECT_EQ(stamp->textStyle(), 3u);
    EXPECT_EQ(stamp->signTimeTextRect(), (ProtocolRect{1, 2, 3, 4}));
    EXPECT_EQ(stamp->dateString(), "2026/12/12 \xE4\xB8\xAD");
    // Encoding 2 means UTF-8 for plain text, but a text stamp is UTF-16LE under the same value, so
    // the header byte must not be used to decode it.
    EXPECT_EQ(stamp->header().dataEncoding(), 2);
    // One style byte and four 16-bit rectangle values make the 9, and "ab" in UTF-16 adds 4.
    EXPECT_EQ(SKLProtocolSignTimeDataModel({}, "ab", 0).header().dataSize(), 9 + 4);

    const std::string name32(32, 'n'), name31(31, 'n');
    // The content has fixed fields: 32 bytes of name, 30 of address, 2 of port and 32 of password,
    // 96 in all. There are no length bytes, so a reader finds a field by its position alone.
    const ByteData full = F::messageDataWithWifiSSID_sourceIP_port_password(name32, "10.0.0.2", 2222, "pw");
    // Index 5 + 32 is the first byte of the address field, here the "1" of 10.0.0.2. A full name
    // leaves no room for a closing zero, so a reader cannot rely on one.
    EXPECT_EQ(full[5 + 32], '1') << "a 32-byte name fills its field";
    const ByteData shorter = F::messageDataWithWifiSSID_sourceIP_port_password(name31, "10.0.0.2", 2222, "pw");
    EXPECT_EQ(shorter[5 + 31], 0) << "a 31-byte name is followed by a zero byte";
    auto join = Parse<SKLProtocolInitConnectDataModel>(shorter);
    // The getter returns the whole 32-byte field with its fill. Code that compares or shows these
    // texts has to trim them first, as the checks below do for the address and the password.
    EXPECT_EQ(join->ssid(), name31 + std::string(1, '\0'));
    EXPECT_EQ(TrimControlCharacters(join->sourceIP()), "10.0.0.2");
    EXPECT_EQ(join->sourceIP().size(), 30u) << "the zero fill is kept";
    EXPECT_EQ(join->linkPort(), 2222);
    EXPECT_EQ(TrimControlCharacters(join->password()), "pw");
    // A text longer than its field is cut, so the later fields stay in place.
    const ByteData longName =
        F::messageDataWithWifiSSID_sourceIP_port_password(std::string(40, 'x'), "1.2.3.4", 1, "p");
    // Header 5, fields 96, footer 7. The size does not grow with the 40-character name, since only
    // the first 32 characters are kept.
    EXPECT_EQ(longName.size(), 5u + 96 + 7);
    EXPECT_EQ(TrimControlCharacters(Parse<SKLProtocolInitConnectDataModel>(longName)->sourceIP()), "1.2.3.4");
}

TEST(ProtocolModels, LongFormMessages) {
    const std::string guid = "0123abcd-4567-89ef-0123-456789abcdef";
    auto status = Parse<SKLProtocolStatusNotificationDataModel>(F::messageDataWithStatusNotification_content(8, 300));
    // The subject takes one byte and the content two, so 300 travels as 2c 01.
    EXPECT_EQ(status->subject(), 8u);
    EXPECT_EQ(status->content(), 300);

    auto rts = Parse<SKLProtocolRequestToSendDataModel>(
        F::messageDataWithNumberOfFile_totalSize_fileUse_fileGuid(3, (1ull << 40) + 5, 1, guid));
    EXPECT_EQ(rts->numberOfFile(), 3u);
    // The size field is five bytes wide. Of 2^40 + 5 the top bit is lost and 5 remains; the file
    // size below comes back as 9 for the same reason.
    EXPECT_EQ(rts->totalSize(), 5u) << "40 bits travel";
    EXPECT_EQ(rts->header().guid(), guid);

    auto info = Parse<SKLProtocolFileInfoDataModel>(
        F::messageDataWithFilePath_fileSize_totalSegment_fileGuid("/v/\xE9\x9F\xB3.m4a", (1ull << 40) + 9, 3, guid));
    // The path has no length of its own. It is what remains of the content before the last six
    // bytes, five of size and one of segment count.
    EXPECT_EQ(info->filePath(), "/v/\xE9\x9F\xB3.m4a");
    EXPECT_EQ(info->fileSize(), 9u);
    EXPECT_EQ(info->totalSegment(), 3u);
    EXPECT_EQ(info->header().dataEncoding(), 1);

    // The content holds four 0xFE on purpose. The long form has no terminator and is bounded by
    // its data size, so these bytes must come through as ordinary content.
    const ByteData bytes = {9, 8, 7, 0xFE, 0xFE, 0xFE, 0xFE};
    auto seg = Parse<SKLProtocolFileTransferDataModel>(
        F::messageDataWithFileUse_language_segmentIndex_content_fileGuid(1, 12, 257, bytes, guid));
    // 257 is 0x101 and its low byte is 1, so segment indexes repeat after 256 segments.
    EXPECT_EQ(seg->currentSegment(), 1) << "the index travels as its low 8 bits";
    EXPECT_EQ(seg->fileLanguage(), 12);
    EXPECT_EQ(seg->content(), bytes);
}

// The position of each model in SKLProtocolModel, by name.
struct C {
    // The positions are worked out from the types at compile time, so the table below need not
    // change when the order of the alternatives in SKLProtocolModel does.
    static constexpr size_t DataModel = ModelIndexOf<SKLProtocolDataModel>();
    static constexpr size_t StringDataModel = ModelIndexOf<SKLProtocolStringDataModel>();
    static constexpr size_t CommandDataModel = ModelIndexOf<SKLProtocolCommandDataModel>();
    static constexpr size_t PointDataModel = ModelIndexOf<SKLProtocolPointDataModel>();
    static constexpr size_t SizeDataModel = ModelIndexOf<SKLProtocolSizeDataModel>();
    static constexpr size_t PenStyleDataModel = ModelIndexOf<SKLProtocolPenStyleDataModel>();
    static constexpr size_t StrokePointDataModel = ModelIndexOf<SKLProtocolStrokePointDataModel>();
    static constexpr size_t SignTimeDataModel = ModelIndexOf<SKLProtocolSignTimeDataModel>();
    static constexpr size_t InitConnectDataModel = ModelIndexOf<SKLProtocolInitConnectDataModel>();
    static constexpr size_t StatusNotificationDataModel = ModelIndexOf<SKLProtocolStatusNotificationDataModel>();
    static constexpr size_t RequestToSendDataModel = ModelIndexOf<SKLProtocolRequestToSendDataModel>();
    static constexpr size_t FileInfoDataModel = ModelIndexOf<SKLProtocolFileInfoDataModel>();
    static constexpr size_t FileTransferDataModel = ModelIndexOf<SKLProtocolFileTransferDataModel>();
};

TEST(ProtocolModels, ParserChoosesTheModelByCategory) {
    // In these rows the encoding changes the choice only for category 15: 1 is header-only, 2 a
    // pen style, 3 a size, and 0 and 4 are strokes. Categories without a content model, such as 5,
    // 26 or 255, fall back to the base model.
    struct Row {
        uint64_t category;
        int64_t encoding;
        size_t expected;
    } rows[] = {
        {1, 0, C::StringDataModel},
        {2, 9, C::StringDataModel},
        {4, 1, C::StringDataModel},
        {16, 2, C::StringDataModel},
        {31, 0, C::StringDataModel},
        {3, 0, C::CommandDataModel},
        {7, 0, C::CommandDataModel},
        {10, 0, C::CommandDataModel},
        {8, 0, C::PointDataModel},
        {9, 0, C::SizeDataModel},
        {15, 0, C::StrokePointDataModel},
        {15, 1, C::DataModel},
        {15, 2, C::PenStyleDataModel},
        {15, 3, C::SizeDataModel},
        {15, 4, C::StrokePointDataModel},
        {17, 0, C::SignTimeDataModel},
        {25, 0, C::InitConnectDataModel},
        {27, 0, C::StatusNotificationDataModel},
        {28, 0, C::RequestToSendDataModel},
        {29, 0, C::FileInfoDataModel},
        {30, 0, C::FileTransferDataModel},
        {0, 0, C::DataModel},
        {5, 0, C::DataModel},
        {6, 1, C::DataModel},
        {11, 0, C::DataModel},
        {24, 0, C::DataModel},
        {26, 0, C::DataModel},
        {32, 0, C::DataModel},
        {255, 0, C::DataModel},
    };
    // This asks for the choice alone, without building a package, so rows can use pairs of
    // category and encoding for which no builder is called here.
    for (const Row& row : rows)
        EXPECT_EQ(ModelIndexForCategory(row.category, row.encoding), row.expected)
            << row.category << "/" << row.encoding;

    // Bare categories parse to a header-only model.
    auto bare = Factory::dataModelWithByteData(F::messageDataWithConnectStatus(1));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->header().category(), 6u);
    EXPECT_EQ(bare->header().dataEncoding(), 1);
    // Category 26 is the lowest with the long header, so this package is 43 bytes of header and
    // nothing else, and it must still parse.
    SKLProtocolDataModel c26(SKLProtocolDataHeader(4, 0, 26, 0, {}));
    EXPECT_TRUE(Factory::dataModelWithByteData(c26.messageData()));

    // The parsed message holds the model its category and encoding call for.
    auto area = Factory::modelWithByteData(F::messageDataWithStrokeDrawingArea({300, 200}));
    ASSERT_TRUE(area);
    EXPECT_TRUE(std::holds_alternative<SKLProtocolSizeDataModel>(*area));
    // BaseModel gives access to the header whichever alternative is held, so the caller need not
    // know the type.
    EXPECT_EQ(BaseModel(*area).header().category(), 15u);
    auto text = Factory::modelWithByteData(F::messageDataWithOriginalString_originalStringCategoryType("x", 4));
    ASSERT_TRUE(text);
    EXPECT_EQ(std::get<SKLProtocolStringDataModel>(*text).receivedString(), "x");
}

TEST(ProtocolModels, ContentThatDoesNotFitItsModelIsRefused) {
    // Most lengths sit right at a limit. Points and sizes split their content into two equal
    // values: one byte leaves 0 bytes a value, and 18 leave 9, or 72 bits. A pen style needs 6
    // bytes, a text stamp 9 before its text, and a Wi-Fi join 96. The long path is 4098 bytes, not
    // 4097, to stay a whole number of UTF-16 units.
    const ContentRow rows[] = {
        {3, 0, 0, "a command without its byte"},        {7, 0, 9, "a command wider than 64 bits"},
        {8, 0, 1, "a point of zero-width values"},      {9, 0, 18, "a size wider than 64 bits a value"},
        {15, 2, 5, "a pen style one byte short"},       {17, 0, 8, "a text stamp without its whole rectangle"},
        {25, 0, 95, "a Wi-Fi join one byte short"},     {27, 0, 2, "a status notification one byte short"},
        {28, 0, 7, "a request to send one byte short"}, {29, 0, 5, "file information without size and count"},
        {29, 1, 6 + 4098, "a path over 4,096 bytes"},   {30, 0, 2, "a file segment without its three bytes"},
    };
    for (const ContentRow& row : rows) {
        // A sound frame around a content of the given length.
        const ByteData package = [&] {
            // Replaces only the content of the base model. The data size, and for short forms the
            // footer, are still written by messageData, so the frame matches whatever length the
            // row asks for.
            struct Raw : SKLProtocolDataModel {
                using SKLProtocolDataModel::SKLProtocolDataModel;
                ByteData content;
                ByteData contentMessageData() const override { return content; }
            } raw(SKLProtocolDataHeader(4, 0, row.category, row.encoding, {}));
            // The filler 0x41 cannot be taken for a terminator, so the length of the content is
            // what is wrong with the package.
            raw.content.assign(row.contentBytes, 0x41);
            return raw.messageData();
        }();
        PackageProblem problem = PackageProblem::None;
        EXPECT_FALSE(Factory::dataModelWithByteData(package, &problem)) << row.reason;
        // BadContent shows that the frame passed and the model refused. A checksum or length
        // problem here would mean that the row never reached the check it is for.
        EXPECT_EQ(problem, PackageProblem::BadContent) << row.reason;
    }
}

}  // namespace
}  // namespace skl::protocol
