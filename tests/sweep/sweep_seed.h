#pragma once
// A small business on the stand-in server for the screen sweep: books of two categories,
// clients, a supplier and the walk-in client, every kind of document, treasury and bank
// movements, a manual journal entry, two employees with a month's records, and a second user.
#include <QStringList>

class PublishingProvider;

namespace Sweep {

// Written through the REST client (and the business store for the bank movement).
void seedBusiness(PublishingProvider *store);
// The Latin words of the seed (such as user names): the user's own data, not program texts.
QStringList seededLatinWords();

} // namespace Sweep
