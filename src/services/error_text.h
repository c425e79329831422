#pragma once
// The text of a failure as screens show it after their own Arabic prefix: always Arabic. The
// client's exceptions keep their own texts (displayText(), "Exception: " + message for a
// refusal, as the log and the callers' tests read them); what the user sees is the Arabic
// sentence for it: a refusal's own words from the server, "تعذر حفظ فاتورة المبيعات" for the
// client's "Failed to save sales invoice", a sentence per kind for a failure of the
// connection, of an answer's form or of this machine's storage.
#include "models/app_exception.h"

#include <QString>
#include <exception>

QString errorText(const std::exception &e);
QString errorText(const std::exception_ptr &error);

// Whether the failure is a save whose outcome is unknown (the server may have stored it): its
// text is shown as it is, never after a screen's "failed" prefix.
bool outcomeUnknown(const std::exception &e);

// The client's English failure message in Arabic: "Failed to <action>[ [<status>]][: <detail>]"
// and "Login failed[: <detail>]" become "تعذر ..." sentences. serverReason: the detail is the
// server's reason for a refusal, shown in any script; otherwise a detail in another language
// is left out. Any other text is answered as it is.
QString arabicFailure(const QString &message, bool serverReason);
