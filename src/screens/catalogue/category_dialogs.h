#pragma once
// The warehouse's category dialogs: add, rename, delete (asked first) and the list that
// manages them. Each write goes through the action runner over `page`; a refused one shows
// its reason and the categories are read again.
#include "models/publishing_book_model.h"

#include <QCoroTask>

class PublishingProvider;
class QWidget;

namespace CategoryDialogs {

void showAdd(QWidget *page, PublishingProvider *store);
void showRename(QWidget *page, PublishingProvider *store, const BookCategory &category);
QCoro::Task<void> confirmDelete(QWidget *page, PublishingProvider *store, BookCategory category);
void showManage(QWidget *page, PublishingProvider *store);

} // namespace CategoryDialogs
