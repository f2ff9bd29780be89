#pragma once

#include <string>

#include "phonelink/protocol/protocol_data_model.h"

namespace skl::protocol {

// Category 25, the Wi-Fi join: 96 bytes at fixed places (network name 32,
// the phone's address 30, port 2, password 32); texts are UTF-8 followed by
// zero bytes. Received texts keep their zero fill; users trim it.
class SKLProtocolInitConnectDataModel : public SKLProtocolDataModel {
public:
    static constexpr size_t kContentLength = 96;
    static constexpr size_t kSsidWidth = 32, kSourceIPWidth = 30, kPasswordWidth = 32;

    SKLProtocolInitConnectDataModel();
    SKLProtocolInitConnectDataModel(std::string ssid, std::string sourceIP, int64_t linkPort, std::string password);

    const std::string& ssid() const { return m_ssid; }
    const std::string& sourceIP() const { return m_sourceIP; }
    int64_t linkPort() const { return m_linkPort; }
    const std::string& password() const { return m_password; }

    ByteData contentMessageData() const override;

protected:
    bool readContent(ByteView content) override;

private:
    std::string m_ssid, m_sourceIP;
    int64_t m_linkPort = 0;
    std::string m_password;
};

// The text without control characters (the zero fill among them) at either end.
std::string TrimControlCharacters(const std::string& text);

}  // namespace skl::protocol
