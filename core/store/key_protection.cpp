/*
 * On Windows the key is wrapped and unwrapped with DPAPI's CryptProtectData and
 * CryptUnprotectData, which tie it to the current user. Each output is copied into SecureBytes
 * before a BlobReleaser wipes the buffer DPAPI allocated and frees it. On other platforms both
 * functions copy the bytes unchanged, so unprotect_key_from_file never returns nullopt there.
 */
#include "store/key_protection.h"

#ifdef _WIN32
#include <windows.h>
// wincrypt.h/dpapi.h need windows.h first.
#include <dpapi.h>

#include <memory>

#include "store/store_error.h"
#endif

namespace corvexa::store {

#ifdef _WIN32

namespace {

// A DPAPI output blob: wiped, then released with LocalFree.
struct BlobReleaser {
    DWORD size = 0;
    // size comes from the output's cbData, so the whole buffer is zeroed. DPAPI allocates its
    // output with LocalAlloc, which is why LocalFree releases it.
    void operator()(BYTE* data) const noexcept {
        SecureZeroMemory(data, size);
        LocalFree(data);
    }
};
using DpapiBlob = std::unique_ptr<BYTE, BlobReleaser>;

DATA_BLOB input_blob(crypto::ByteView bytes) {
    return DATA_BLOB{static_cast<DWORD>(bytes.size()), const_cast<BYTE*>(bytes.data())};
}

}  // namespace

crypto::SecureBytes protect_key_for_file(crypto::ByteView key) {
    DATA_BLOB input = input_blob(key);
    DATA_BLOB output{};
    // CRYPTPROTECT_UI_FORBIDDEN makes the call fail instead of showing a prompt. No extra entropy
    // is passed.
    if (CryptProtectData(&input, L"Corvexa store key", nullptr, nullptr, nullptr,
                         CRYPTPROTECT_UI_FORBIDDEN, &output) == 0) {
        throw StoreError("CryptProtectData failed");
    }
    // Ownership is taken before the copy, so the buffer is wiped and freed even if the copy
    // throws.
    const DpapiBlob owned(output.pbData, BlobReleaser{output.cbData});
    return crypto::SecureBytes(output.pbData, output.pbData + output.cbData);
}

std::optional<crypto::SecureBytes> unprotect_key_from_file(crypto::ByteView stored) {
    DATA_BLOB input = input_blob(stored);
    DATA_BLOB output{};
    if (CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                           &output) == 0) {
        // Failure comes back as nullopt here, whereas protect_key_for_file throws StoreError.
        return std::nullopt;
    }
    const DpapiBlob owned(output.pbData, BlobReleaser{output.cbData});
    return crypto::SecureBytes(output.pbData, output.pbData + output.cbData);
}

#else

crypto::SecureBytes protect_key_for_file(crypto::ByteView key) {
    return crypto::SecureBytes(key.begin(), key.end());
}

std::optional<crypto::SecureBytes> unprotect_key_from_file(crypto::ByteView stored) {
    return crypto::SecureBytes(stored.begin(), stored.end());
}

#endif

}  // namespace corvexa::store
