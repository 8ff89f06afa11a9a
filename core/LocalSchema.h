#pragma once

// The tables of the local database that files shipped by earlier builds lack. Their schema
// files (data/schema, listed apart in data/CMakeLists.txt) are compiled in, and a program that
// opens such a file adds them from those same definitions. A table every shipped file has is
// never made here: a file that lost one stays without it.

#include <QSqlDatabase>
#include <QStringList>

// The names of those tables, in the order of their files.
QStringList LaterLocalTables();

// Creates in db each of those tables that it lacks, with its indexes, in one transaction
// (BEGIN IMMEDIATE: two programs opening the same older file make each table once). A table
// that exists is left as it is. Returns the tables it created. Only reads when none is
// missing; throws OrvekError when the schema cannot be read or a statement fails (nothing is
// created then).
QStringList AddMissingLocalTables(const QSqlDatabase &db);
