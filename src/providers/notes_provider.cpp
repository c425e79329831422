#include "providers/notes_provider.h"

#include "models/note_model.h"
#include "services/api_service.h"
#include "models/app_exception.h"

#include <QDebug>
#include <QPointer>

NotesProvider::NotesProvider(QObject *parent) : QObject(parent)
{
    init();
}

NotesProvider::~NotesProvider() = default;

QCoro::Task<void> NotesProvider::init()
{
    co_await loadNotes();
}

QCoro::Task<void> NotesProvider::loadNotes()
{
    QPointer<NotesProvider> self(this);
    emit changed();
    try {
        const QList<QJsonObject> rows = co_await ApiService::getNotes();
        for (const QJsonObject &row : rows)
            NoteModel::fromServerMap(row);
    } catch (const AppException &e) {
        qDebug().noquote() << QStringLiteral("Error loading notes: ") + e.displayText();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Error loading notes: ") + QString::fromUtf8(e.what());
    }
    if (self) emit self->changed();
}
