#pragma once
// The sales return editor's state: the return draft on the sales side.
#include "domain/return_draft.h"

using SalesReturnDraft = ReturnDraft<SalesReturnSide>;
