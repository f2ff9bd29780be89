#pragma once

#include <filesystem>
#include <string>

namespace testkit {

// A private folder for one test, made under $TMPDIR (or /tmp) and removed
// with everything in it when the object goes away.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "skl-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // A path inside the folder (not created).
    std::filesystem::path file(const std::string& name) const { return m_path / name; }
    // Writes bytes to a file inside the folder and returns its path.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path m_path;
};

}  // namespace testkit
