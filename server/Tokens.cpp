/*
 * Makes the random secrets and codes players get, and the forms in which the server compares them.
 * startTokens has to succeed first, as the random and hash calls rely on an initialised libsodium.
 */
#include "server/Tokens.h"

#include <cctype>
#include <sodium.h>

namespace {

constexpr size_t TOKEN_BYTES = 32;
constexpr size_t FRIEND_CODE_LENGTH = 8;
constexpr char CODE_ALPHABET[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

} // namespace

bool startTokens()
{
    return sodium_init() >= 0;
}

std::string newToken()
{
    unsigned char bytes[TOKEN_BYTES];
    randombytes_buf(bytes, sizeof bytes);
    // The length macro counts the terminating NUL: 43 characters plus the end that lets the return
    // build a string.
    char text[sodium_base64_ENCODED_LEN(TOKEN_BYTES, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return text;
}

std::string tokenHash(const std::string& token)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

std::string newFriendCode()
{
    std::string code;
    for (size_t i = 0; i < FRIEND_CODE_LENGTH; ++i)
        code += CODE_ALPHABET[randombytes_uniform(sizeof CODE_ALPHABET - 1)];
    return code;
}

std::string canonicalFriendCode(const std::string& typed)
{
    std::string code;
    for (char c : typed) {
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper == '-' || upper == ' ')
            continue;
        const char read = upper == 'I' || upper == 'L' ? '1' : upper == 'O' ? '0' : upper;
        bool known = false;
        for (const char* a = CODE_ALPHABET; *a; ++a)
            known = known || *a == read;
        // Any character outside the alphabet, such as U, or more than eight kept characters
        // rejects the whole input; "ab-cd efgh" reads as ABCDEFGH.
        if (!known || code.size() == FRIEND_CODE_LENGTH)
            return "";
        code += read;
    }
    return code.size() == FRIEND_CODE_LENGTH ? code : "";
}
