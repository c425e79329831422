#pragma once
// Records written through the REST client for tests that need a small real business: a
// party, and a purchase followed by a sale of the same book.
#include "models/publishing_client_model.h"

namespace TestSupport::Seed {
// A client or supplier of that name, saved.
PublishingClient savedParty(const QString &name, bool supplier);
// A purchase of `quantity` copies at `cost` on credit, then a sale of `sold` copies at
// `price`, cash through the bank or on credit.
void buyAndSell(const PublishingClient &supplier, const PublishingClient &client, int quantity, double cost, int sold,
                double price, bool cash = false);
} // namespace TestSupport::Seed
