/*
 * Requests the notes when the store is created, passes each row through NoteModel and emits
 * changed() before and after, whether or not the request succeeded.
 */
#include "providers/notes_provider.h"

#include "models/note_model.h"
#include "providers/load_failures.h"
#include "services/api_service.h"

#include <QPointer>

NotesProvider::NotesProvider(QObject *parent) : QObject(parent)
{
    // The returned task is dropped, but the coroutine keeps running without it.
    init();
}

NotesProvider::~NotesProvider() = default;

QCoro::Task<void> NotesProvider::init()
{
    co_await loadNotes();
}

QCoro::Task<void> NotesProvider::loadNotes()
{
    // The store may be destroyed during the request, so the closing signal is sent only if it
    // still exists.
    QPointer<NotesProvider> self(this);
    emit changed();
    try {
        const QList<QJsonObject> rows = co_await ApiService::getNotes();
        for (const QJsonObject &row : rows)
            NoteModel::fromServerMap(row);
    } catch (...) {
        logFailure(QStringLiteral("Error loading notes: "), std::current_exception());
    }
    if (self) emit self->changed();
}
