/*
 * Builds outgoing packages by filling a short-lived model and returning the bytes of its
 * messageData. The operations hold no state between calls; they choose the category, the encoding
 * byte and the model, while the models lay out the content. Where a message needs an encoding
 * other than the one its model starts with, it is set on the header before messageData runs, since
 * that call writes the header into the package.
 */
#include "phonelink/protocol/protocol_message_data_factory.h"

#include "phonelink/protocol/protocol_command_data_model.h"
#include "phonelink/protocol/protocol_file_data_models.h"
#include "phonelink/protocol/protocol_geometry_data_models.h"
#include "phonelink/protocol/protocol_init_connect_data_model.h"
#include "phonelink/protocol/protocol_pen_style_data_model.h"
#include "phonelink/protocol/protocol_sign_time_data_model.h"
#include "phonelink/protocol/protocol_status_notification_data_model.h"
#include "phonelink/protocol/protocol_string_data_model.h"

namespace skl::protocol {

namespace {

constexpr uint64_t kStroke = CategoryValue(SKLProtocolCategory::Stroke);

// Builds a message without content, whose only information is its category and encoding byte. The
// model is a named variable because messageData also updates the header.
ByteData Bare(uint64_t category, int64_t encoding) {
    SKLProtocolDataModel model(SKLProtocolDataHeader(kProtocolVersion, 0, category, encoding, std::nullopt));
    return model.messageData();
}

}  // namespace

ByteData SKLProtocolMessageDataFactory::messageDataWithConnectStatus(int64_t status) {
    // The status travels in the encoding byte, so the message needs no content.
    return Bare(CategoryValue(SKLProtocolCategory::ConnectStatus), status);
}

ByteData SKLProtocolMessageDataFactory::messageDataWithOriginalString_originalStringCategoryType(
    const std::string& text, uint64_t type) {
    // Types 1, 2 and 4 are category values themselves and pass through unchanged; 3, for example,
    // becomes Text.
    const uint64_t category = (type == 1 || type == 2 || type == 4) ? type : CategoryValue(SKLProtocolCategory::Text);
    SKLProtocolStringDataModel model(text, category);
    // Marks the text as UTF-16LE for the receiver.
    model.header().setDataEncoding(1);
    return model.messageData();
}

ByteData SKLProtocolMessageDataFactory::messageDataWithMediaCommandAction(int64_t action) {
    // The same command model also serves the app mode message; only the category tells the two
    // apart.
    return SKLProtocolCommandDataModel(action, CategoryValue(SKLProtocolCategory::MediaCommand)).messageData();
}

ByteData SKLProtocolMessageDataFactory::messageDataWithPresentLaserPoint(ProtocolPoint point) {
    return SKLProtocolPointDataModel(point, CategoryValue(SKLProtocolCategory::LaserPoint)).messageData();
}

ByteData SKLProtocolMessageDataFactory::messageDataWithPresentScreenSize(ProtocolSize size) {
    return SKLProtocolSizeDataModel(size, CategoryValue(SKLProtocolCategory::PresentScreenSize)).messageData();
}

ByteData SKLProtocolMessageDataFactory::messageDataWithStrokeDrawingArea(ProtocolSize size) {
    SKLProtocolSizeDataModel model(size, kStroke);
    // The size model starts with encoding 0. Under the stroke category, ModelIndexForCategory
    // picks the size model only for 3; with 0 the receiver would read the area as stroke points.
    model.header().setDataEncoding(3);
    return model.messageData();
}

ByteData SKLProtocolMessageDataFactory::messageDataWithPenWidth_penColor(int64_t penWidth,
                                                                         std::optional<ProtocolColor> penColor) {
    // A missing colour is passed on as an empty optional, and the pen style model decides how it
    // is written.
    return SKLProtocolPenStyleDataModel(penColor, 1, penWidth).messageData();
}

ByteData SKLProtocolMessageDataFactory::messageDataWithClearAllStrokePoint() {
    // Within the stroke category, encoding 1 selects the header-only model on the receiving side,
    // which fits a message with no points.
    return Bare(kStroke, 1);
}

ByteData SKLProtocolMessageDataFactory::messageDataWithStrokeBeginPoint(ProtocolPoint point) {
    // A begin frame holds exactly one point, and the second pair of its StrokePoint is zero.
    return SKLProtocolStrokePointDataModel({StrokePoint{point, {0, 0}}}, SKLProtocolStrokePointDataModel::kBeginFrame)
        .messageData();
}

ByteData SKLProtocolMessageDataFactory::messageDataWithStrokeMovePointArray(const std::vector<StrokePoint>& points) {
    // Move and end frames take the same kind of list and differ only in the frame constant. The
    // whole list goes to one model, with no splitting into several packages here.
    return SKLProtocolStrokePointDataModel(points, SKLProtocolStrokePointDataModel::kMoveFrame).messageData();
}

ByteData SKLProtocolMessageDataFactory::messageDataWithStrokeEndPointArray(const std::vector<StrokePoint>& points) {
    return SKLProtocolStrokePointDataModel(points, SKLProtocolStrokePointDataModel::kEndFrame).messageData();
}

ByteData SKLProtocolMessageDataFactory::messageDataWithQXCommandString_fontStyle_inRect(const std::string& text,
                                                                                        uint64_t fontStyle,
                                                                                        ProtocolRect rect) {
    // The model takes the rectangle first, unlike this operation, which takes it last.
    return SKLProtocolSignTimeDataModel(rect, text, fontStyle).messageData();
}

ByteData SKLProtocolMessageDataFactory::messageDataWithSharedLinkString_cloudType(const std::string& link,
                                                                                  int64_t cloudType) {
    SKLProtocolStringDataModel model(link, CategoryValue(SKLProtocolCategory::CloudShareLink));
    // Negative types also fall back to 0, so the encoding byte stays within 0 to 2.
    model.header().setDataEncoding(cloudType >= 0 && cloudType <= 2 ? cloudType : 0);
    return model.messageData();
}

ByteData SKLProtocolMessageDataFactory::messageDataWithAppMode(int64_t mode) {
    return SKLProtocolCommandDataModel(mode, CategoryValue(SKLProtocolCategory::AppMode)).messageData();
}

ByteData SKLProtocolMessageDataFactory::messageDataWithWifiSSID_sourceIP_port_password(const std::string& ssid,
                                                                                       const std::string& sourceIP,
                                                                                       int64_t port,
                                                                                       const std::string& password) {
    // The model cuts texts that are too long for their fields, so this call does not report an
    // overlong name or password.
    return SKLProtocolInitConnectDataModel(ssid, sourceIP, port, password).messageData();
}

ByteData SKLProtocolMessageDataFactory::messageDataWithStatusNotification_content(uint64_t subject, int64_t content) {
    return SKLProtocolStatusNotificationDataModel(subject, content).messageData();
}

ByteData SKLProtocolMessageDataFactory::messageDataWithNumberOfFile_totalSize_fileUse_fileGuid(
    uint64_t numberOfFile, uint64_t totalSize, uint64_t fileUse, const std::string& guid) {
    // The GUID goes into the long-form header, not into the 8 content bytes.
    return SKLProtocolRequestToSendDataModel(numberOfFile, totalSize, fileUse, guid).messageData();
}

ByteData SKLProtocolMessageDataFactory::messageDataWithFilePath_fileSize_totalSegment_fileGuid(
    const std::string& path, uint64_t fileSize, uint64_t totalSegment, const std::string& guid) {
    // The constructor encodes the path once to size the header, and messageData has it encoded
    // again for the content.
    return SKLProtocolFileInfoDataModel(path, fileSize, totalSegment, guid).messageData();
}

ByteData SKLProtocolMessageDataFactory::messageDataWithFileUse_language_segmentIndex_content_fileGuid(
    int64_t fileUse, int64_t language, int64_t segmentIndex, const ByteData& content, const std::string& guid) {
    // The model takes the segment by value, so the caller's buffer is copied and stays unchanged.
    return SKLProtocolFileTransferDataModel(fileUse, language, segmentIndex, content, guid).messageData();
}

}  // namespace skl::protocol
