#pragma once

#include <string>

#include "phonelink/protocol/protocol_data_model.h"

// The three long-form messages of a voice-file transfer. One GUID, given by
// the caller, serves every message of one transfer.
namespace skl::protocol {

// Category 28: number of files 16 bits, total size 40 bits, file use 8 bits.
class SKLProtocolRequestToSendDataModel : public SKLProtocolDataModel {
public:
    SKLProtocolRequestToSendDataModel();
    SKLProtocolRequestToSendDataModel(uint64_t numberOfFile, uint64_t totalSize, uint64_t fileUse,
                                      std::string headerGuid);

    uint64_t numberOfFile() const { return m_numberOfFile; }
    uint64_t totalSize() const { return m_totalSize; }
    uint64_t fileUse() const { return m_fileUse; }

    ByteData contentMessageData() const override;

protected:
    bool readContent(ByteView content) override;

private:
    uint64_t m_numberOfFile = 0, m_totalSize = 0, m_fileUse = 0;
};

// Category 29: the path in the header's text encoding, file size 40 bits,
// segment count 8 bits.
class SKLProtocolFileInfoDataModel : public SKLProtocolDataModel {
public:
    static constexpr size_t kFixedLength = 6;
    static constexpr size_t kMaxPathBytes = 4096;

    SKLProtocolFileInfoDataModel();
    SKLProtocolFileInfoDataModel(std::string filePath, uint64_t fileSize, uint64_t totalSegment,
                                 std::string headerGuid);

    const std::string& filePath() const { return m_filePath; }
    uint64_t fileSize() const { return m_fileSize; }
    uint64_t totalSegment() const { return m_totalSegment; }

    ByteData contentMessageData() const override;

protected:
    bool readContent(ByteView content) override;

private:
    std::string m_filePath;
    uint64_t m_fileSize = 0, m_totalSegment = 0;
};

// Category 30: file use, file language and segment index bytes, then the
// segment's bytes.
class SKLProtocolFileTransferDataModel : public SKLProtocolDataModel {
public:
    static constexpr size_t kFixedLength = 3;

    SKLProtocolFileTransferDataModel();
    SKLProtocolFileTransferDataModel(int64_t fileUse, int64_t fileLanguage, int64_t currentSegment, ByteData content,
                                     std::string headerGuid);

    int64_t fileUse() const { return m_fileUse; }
    int64_t fileLanguage() const { return m_fileLanguage; }
    int64_t currentSegment() const { return m_currentSegment; }
    const ByteData& content() const { return m_content; }

    ByteData contentMessageData() const override;

protected:
    bool readContent(ByteView content) override;

private:
    int64_t m_fileUse = 0, m_fileLanguage = 0, m_currentSegment = 0;
    ByteData m_content;
};

}  // namespace skl::protocol
