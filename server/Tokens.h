#pragma once
// Secrets and codes for players, from libsodium's random source.
#include <string>

// Starts libsodium; false when it cannot (no random source).
bool startTokens();
// 32 random bytes, URL-safe base64 without padding (43 characters).
std::string newToken();
// What the database keeps instead of the token: SHA-256, lower-case hex.
std::string tokenHash(const std::string& token);
// Eight characters a player can read out and type: Crockford's base32 (no I, L, O or U).
std::string newFriendCode();
// The code as typed, made canonical: upper case, dashes and spaces gone, I/L read as 1, O as 0.
// Empty when it cannot be a code.
std::string canonicalFriendCode(const std::string& typed);
