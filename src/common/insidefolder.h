#pragma once
// The one check that a path stays inside its root, made before anything is
// written or deleted there.
#include <QString>

// Is path root itself or below it? Both are compared absolute, with "." and
// ".." resolved.
bool isInsideFolder(const QString &path, const QString &root);

// Below root, never root itself.
bool isBelowFolder(const QString &path, const QString &root);
