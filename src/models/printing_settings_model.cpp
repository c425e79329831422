/*
 * Checks a settings answer and returns a record that is the same for each accepted answer.
 */
#include "models/printing_settings_model.h"

#include "models/json_read.h"

PrintingSettings PrintingSettings::fromMap(const QJsonObject &map)
{
    static const char *const costKeys[] = {
        "paperPrice",  "coverPaperPrice", "coverDesign", "coverPrint", "coverLamination",
        "innerPrint",  "bookFormatting",  "application", "stitching",  "softBinding",
        "hardBinding", "shrinkSingle",    "shrinkPack",  "transport",
    };
    // The numbers are checked only; a cost added to the list gets the same check but is still not
    // kept.
    for (const char *key : costKeys)
        JsonRead::checkNumberIfPresent(map, key);
    JsonRead::requiredDateTime(map, "createdAt");
    // Reached only after the checks above.
    return PrintingSettings{QStringLiteral("current")};
}

PrintingSettings PrintingSettings::empty()
{
    return PrintingSettings{std::nullopt};
}
