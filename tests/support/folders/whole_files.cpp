// The tests' one way of writing and reading whole files.
#include "tests/support/folders/whole_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

// The old entry goes first because a stream cannot open a folder for writing; the parent folder
// must already exist.
bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so a write that fails only now still counts in the result.
    out.close();
    return bool(out);
}

// Written in binary, so a newline stays one byte on Windows too.
bool WriteText(const std::string& path, const std::string& text)
{
    return WriteBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

bool ReplaceWithFolder(const std::string& path)
{
    std::error_code failed;
    fs::remove_all(path, failed);
    // Also false when an old folder survived the removal, since nothing new was created.
    return fs::create_directory(path, failed);
}

bool ReadBytes(const std::string& path, std::vector<unsigned char>* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
