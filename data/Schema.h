#pragma once

#include <QString>
#include <QStringList>

// The statements that create an empty database of the program.
QStringList SchemaStatements();

// Creates the database file with the schema when it is missing or empty (an interrupted engine
// open leaves an empty file). An existing file is never touched. Throws on failure.
// Returns true when it created the file.
bool EnsureDatabase(const QString& fileName);

// Replaces the index on lower(Title) that files made by earlier versions have with the one on
// Title in NOCASE order; the rows stay as they are. Throws on failure, with nothing changed.
void UpgradeNameIndex(const QString& databasePath);
// What a file of an older version lacks (the record's tables, the index of names), added in one
// transaction: all of it or, on a failure, nothing.
void UpgradeDataStore(const QString& databasePath);

// Creates the database file when it is missing, then checks it without changing it: it opens with
// the key and has every table, view and column the program reads. Returns the problem for the
// operator, empty when the file can be used. A file that exists and fails is refused for the rest
// of the run (RefuseDatabaseFile), so it stays as it came; so is a link, whatever it points to. A
// lock held by another program only fails this check.
QString DatabaseProblem(const QString& fileName);

// Checks the data store at start-up: the database (DatabaseProblem), and whether the folder can
// be written. Returns the problems found as one text for the operator (empty when all is well).
// Never changes an existing file.
QString CheckDataStore();
