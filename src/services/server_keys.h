#pragma once
// The server spells some keys of its answers in lower case ("clientid"); the application's
// readers expect camelCase ("clientId"). The renaming table is the documents' key table
// (models/document_keys.h).
#include "models/json_read.h"

#include <QJsonObject>

class ServerKeys
{
public:
    ServerKeys() = delete;

    // Renames the server's all-lower-case keys to the application's camelCase keys.
    // Nested maps and lists are left as they are.
    static QJsonObject normalizeKeys(const QJsonObject &source);
    // Whether a layout holds keys the server spells otherwise (see normalizeKeys).
    static bool keysNeedRenaming(const JsonRead::Layout &layout);
};
