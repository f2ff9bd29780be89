/*
 * Declares the operations that turn plain values into packages ready to send. All are static and
 * independent of each other, so any order of calls builds valid bytes; keeping a stroke's frames
 * or a file's messages in sequence is up to the caller. Several operations share a category and
 * differ only in the encoding byte or frame kind.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "phonelink/protocol/protocol_stroke_point_data_model.h"

namespace skl::protocol {

// The sender's side: one operation per kind of message, each returning the
// finished package bytes. Stroke operations return single frames.
class SKLProtocolMessageDataFactory {
public:
    // The status is sent in the header's encoding byte.
    static ByteData messageDataWithConnectStatus(int64_t status);
    // Type 1, 2 or 4; any other type builds a text message (4). UTF-16LE.
    static ByteData messageDataWithOriginalString_originalStringCategoryType(const std::string& text, uint64_t type);
    static ByteData messageDataWithMediaCommandAction(int64_t action);
    // Coordinates lose their fraction and take 16 bits each.
    static ByteData messageDataWithPresentLaserPoint(ProtocolPoint point);
    static ByteData messageDataWithPresentScreenSize(ProtocolSize size);
    // Uses the stroke category, unlike the presentation size above, though both carry the same
    // content layout.
    static ByteData messageDataWithStrokeDrawingArea(ProtocolSize size);
    static ByteData messageDataWithPenWidth_penColor(int64_t penWidth, std::optional<ProtocolColor> penColor);
    // Sends a header only, again in the stroke category.
    static ByteData messageDataWithClearAllStrokePoint();
    static ByteData messageDataWithStrokeBeginPoint(ProtocolPoint point);
    static ByteData messageDataWithStrokeMovePointArray(const std::vector<StrokePoint>& points);
    static ByteData messageDataWithStrokeEndPointArray(const std::vector<StrokePoint>& points);
    static ByteData messageDataWithQXCommandString_fontStyle_inRect(const std::string& text, uint64_t fontStyle,
                                                                    ProtocolRect rect);
    // Cloud types 0-2 travel in the encoding byte; any other type as 0.
    static ByteData messageDataWithSharedLinkString_cloudType(const std::string& link, int64_t cloudType);
    static ByteData messageDataWithAppMode(int64_t mode);
    // The UTF-8 limits are 32 bytes for the name, 30 for the address and 32 for the password;
    // longer texts are cut at a whole character. The port takes 2 bytes.
    static ByteData messageDataWithWifiSSID_sourceIP_port_password(const std::string& ssid, const std::string& sourceIP,
                                                                   int64_t port, const std::string& password);
    static ByteData messageDataWithStatusNotification_content(uint64_t subject, int64_t content);
    // The fields hold 16, 40 and 8 bits, so numberOfFile goes up to 65535 and fileUse up to 255.
    static ByteData messageDataWithNumberOfFile_totalSize_fileUse_fileGuid(uint64_t numberOfFile, uint64_t totalSize,
                                                                           uint64_t fileUse, const std::string& guid);
    // The path is sent as UTF-16LE. The reading model refuses more than 4096 path bytes, which is
    // 2048 UTF-16 units. totalSegment has one byte.
    static ByteData messageDataWithFilePath_fileSize_totalSegment_fileGuid(const std::string& path, uint64_t fileSize,
                                                                           uint64_t totalSegment,
                                                                           const std::string& guid);
    // Use, language and index take one byte each, ahead of the segment's bytes.
    static ByteData messageDataWithFileUse_language_segmentIndex_content_fileGuid(int64_t fileUse, int64_t language,
                                                                                  int64_t segmentIndex,
                                                                                  const ByteData& content,
                                                                                  const std::string& guid);
};

}  // namespace skl::protocol
