#pragma once

// Helpers of the fuzz entries: a reader that takes numbers from the front of
// an input and a private folder that inputs are written into as the files a
// loader reads.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzkit {

// Takes values from the front of an input; past its end every value is 0.
class InputReader {
public:
    InputReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
    uint32_t U32() { return static_cast<uint32_t>(U16() | static_cast<uint32_t>(U16()) << 16); }
    // Up to n bytes (fewer at the end of the input).
    std::string_view Take(size_t n) {
        const size_t k = n < Remaining() ? n : Remaining();
        std::string_view out(reinterpret_cast<const char*>(m_data) + m_pos, k);
        m_pos += k;
        return out;
    }
    std::string_view Rest() { return Take(Remaining()); }
    size_t Remaining() const { return m_size - m_pos; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A private folder made once per process and removed at exit; files are
// written into it whole, each call replacing the file's bytes.
class TempFolder {
public:
    static TempFolder& Shared() {
        static TempFolder folder;
        return folder;
    }
    // The folder's path with a trailing separator.
    const std::string& Path() const { return m_path; }
    std::string FilePath(std::string_view name) const { return m_path + std::string(name); }
    bool Write(std::string_view name, std::string_view bytes) const {
        const std::string path = FilePath(name);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) return false;
        const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        return std::fclose(file) == 0 && ok;
    }
    void Remove(std::string_view name) const { std::remove(FilePath(name).c_str()); }

    ~TempFolder() {
        std::error_code error;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

private:
    TempFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/skl-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) m_path = pattern + "/";
    }
    std::string m_path;
};

}  // namespace fuzzkit
