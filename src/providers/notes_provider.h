#pragma once
// The client-notes store. It keeps nothing: creating it reads "/notes" once.
#include <QCoroTask>
#include <QObject>

class NotesProvider : public QObject
{
    Q_OBJECT
public:
    // Starts init without waiting.
    explicit NotesProvider(QObject *parent = nullptr);
    ~NotesProvider() override;

    QCoro::Task<void> init();
    // Reads the notes; a failure only goes to the debug console.
    QCoro::Task<void> loadNotes();

signals:
    void changed();
};
