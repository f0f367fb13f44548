#pragma once

// The desktop secret store's client library (libsecret-1.so.0) as its
// callers bind it by name: the record layouts and the functions of its
// simple password interface.  Nothing here links against it.

#include <cstdint>

extern "C" {

// The library's soname; the program loads it only when it is there.
inline constexpr const char kSecretServiceLibrary[] = "libsecret-1.so.0";

enum SecretSchemaAttributeTypeValue : int {
    SecretAttributeString = 0,
    SecretAttributeInteger = 1,
    SecretAttributeBoolean = 2,
};

enum SecretSchemaFlagsValue : int {
    SecretSchemaNone = 0,
    SecretSchemaDontMatchName = 1 << 1,
};

struct SecretSchemaAttributeRecord {
    const char* name;
    int type; // SecretSchemaAttributeTypeValue
};

// As the library lays it out: a name, flags, 32 attribute slots (the list
// ends at the first without a name) and reserved words.
struct SecretSchemaRecord {
    const char* name;
    int flags; // SecretSchemaFlagsValue
    SecretSchemaAttributeRecord attributes[32];
    int reserved;
    void* reserved1;
    void* reserved2;
    void* reserved3;
    void* reserved4;
    void* reserved5;
    void* reserved6;
    void* reserved7;
};

// The error record of the library's base (GLib).
struct SecretErrorRecord {
    std::uint32_t domain;
    int code;
    char* message;
};

// Attributes follow as name, value pairs (strings for string attributes),
// ended by a null name.  The cancellable is always null here.
typedef int (*SecretPasswordStoreSyncFn)(const SecretSchemaRecord* schema, const char* collection, const char* label,
                                         const char* password, void* cancellable, SecretErrorRecord** error, ...);
typedef char* (*SecretPasswordLookupSyncFn)(const SecretSchemaRecord* schema, void* cancellable,
                                            SecretErrorRecord** error, ...);
typedef int (*SecretPasswordClearSyncFn)(const SecretSchemaRecord* schema, void* cancellable,
                                         SecretErrorRecord** error, ...);
// Wipes the password's memory before freeing it.
typedef void (*SecretPasswordFreeFn)(char* password);
typedef void (*SecretErrorFreeFn)(SecretErrorRecord* error);

} // extern "C"
