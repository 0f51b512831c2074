#include "formats/library.h"

DataFile& DataFile::operator=(DataFile&& other) noexcept
{
    if (this != &other) {
        close();
        file_ = other.file_;
        length_ = other.length_;
        other.file_ = nullptr;
    }
    return *this;
}

void DataFile::close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

// Plain files only, until the library reader lands.
DataFile open_data_file(const char* name)
{
    std::FILE* file = std::fopen(name, "rb");
    if (!file)
        return {};
    std::fseek(file, 0, SEEK_END);
    long length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    return DataFile(file, static_cast<int32_t>(length));
}
