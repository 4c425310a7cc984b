#pragma once

#include <openssl/evp.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/updates/ProgramIdentity.h"

namespace loomwright::testing {

// One entry of a zip archive written byte by byte, so that a test can put into it what no
// honest archiver would: absolute names, "..", devices, set-id bits.
struct ZipEntry {
    std::string name;
    std::uint32_t mode = S_IFREG | 0644;  // file type and permission bits, as on Unix
    std::string data;                     // a file's bytes or a link's target

    static ZipEntry folder(std::string name) { return {std::move(name) + "/", S_IFDIR | 0755, ""}; }
    static ZipEntry file(std::string name, std::string data, std::uint32_t permissions = 0644) {
        return {std::move(name), S_IFREG | permissions, std::move(data)};
    }
    static ZipEntry link(std::string name, std::string target) {
        return {std::move(name), S_IFLNK | 0777, std::move(target)};
    }
};

// A stored (uncompressed) zip archive of the entries, made by Unix, with each entry's
// mode in its external attributes.
inline std::string zipArchive(const std::vector<ZipEntry>& entries) {
    const auto crc32 = [](const std::string& bytes) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (const unsigned char byte : bytes) {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    const auto put16 = [](std::string& out, std::uint32_t value) {
        out.push_back(static_cast<char>(value & 0xFF));
        out.push_back(static_cast<char>((value >> 8) & 0xFF));
    };
    const auto put32 = [&put16](std::string& out, std::uint32_t value) {
        put16(out, value & 0xFFFF);
        put16(out, value >> 16);
    };
    std::string archive;
    std::string directory;
    for (const ZipEntry& entry : entries) {
        const std::uint32_t offset = static_cast<std::uint32_t>(archive.size());
        const std::uint32_t crc = crc32(entry.data);
        const auto size = static_cast<std::uint32_t>(entry.data.size());
        const auto nameLength = static_cast<std::uint32_t>(entry.name.size());
        put32(archive, 0x04034b50);
        for (std::uint32_t value : {20u, 0u, 0u, 0u, 0x21u}) put16(archive, value);
        for (std::uint32_t value : {crc, size, size}) put32(archive, value);
        put16(archive, nameLength);
        put16(archive, 0);
        archive += entry.name;
        archive += entry.data;

        put32(directory, 0x02014b50);
        for (std::uint32_t value : {(3u << 8) | 20u, 20u, 0u, 0u, 0u, 0x21u}) put16(directory, value);
        for (std::uint32_t value : {crc, size, size}) put32(directory, value);
        for (std::uint32_t value : {nameLength, 0u, 0u, 0u, 0u}) put16(directory, value);
        put32(directory, entry.mode << 16);
        put32(directory, offset);
        directory += entry.name;
    }
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    for (std::uint32_t value : {0u, 0u, static_cast<std::uint32_t>(entries.size()),
                                static_cast<std::uint32_t>(entries.size())}) {
        put16(archive, value);
    }
    put32(archive, static_cast<std::uint32_t>(directory.size()));
    put32(archive, directoryOffset);
    put16(archive, 0);
    return archive;
}

// The entries of a program folder "<name>/" whose executable, when started, leaves a file
// "started-<version>" beside the folder it is installed as.
inline std::vector<ZipEntry> programFolderEntries(const ProgramIdentity& identity,
                                                  const std::string& name = "Loomwright.app") {
    return {
        ZipEntry::folder(name),
        ZipEntry::folder(name + "/bin"),
        ZipEntry::file(name + "/bin/loomwright",
                       "#!/bin/sh\ntouch \"$(dirname \"$0\")/../../started-" + identity.version + "\"\n", 0755),
        ZipEntry::file(name + "/" + std::string(ProgramIdentity::fileName), identity.json()),
        ZipEntry::folder(name + "/share"),
        ZipEntry::link(name + "/share/program", "../bin/loomwright"),
    };
}

// Writes such a program folder at `folder`, as `make install` would.
inline void writeProgramFolder(const std::filesystem::path& folder, const ProgramIdentity& identity) {
    std::filesystem::create_directories(folder / "bin");
    std::ofstream(folder / "bin" / "loomwright")
        << "#!/bin/sh\ntouch \"$(dirname \"$0\")/../../started-" << identity.version << "\"\n";
    std::filesystem::permissions(folder / "bin" / "loomwright", std::filesystem::perms::owner_all |
                                                                     std::filesystem::perms::group_read |
                                                                     std::filesystem::perms::group_exec);
    std::ofstream(folder / ProgramIdentity::fileName) << identity.json();
}

// An Ed25519 key pair made for the test.
class SigningKey {
public:
    SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {
        if (!key_) throw std::runtime_error("cannot make a signing key");
    }

    // The raw 32-byte public key.
    std::string publicKey() const {
        std::string raw(32, '\0');
        std::size_t length = raw.size();
        EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()), &length);
        return raw;
    }

    // The detached 64-byte signature of `message`.
    std::string sign(const std::string& message) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        std::string signature(64, '\0');
        std::size_t length = signature.size();
        if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
            EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                           reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
            throw std::runtime_error("cannot sign");
        }
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

}  // namespace loomwright::testing
