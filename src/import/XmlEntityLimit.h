#pragma once

#include <QtGlobal>

class QIODevice;

// Entity expansion of an XML file, counted before the document is parsed: a small file whose
// references expand to gigabytes of text ("a billion laughs" within the engine's limit of each
// entity) is refused before the parser builds that text.

// The most characters of text a file of this size may expand to: 64 times its size, at most
// 256 M characters.
qint64 xmlExpansionLimit(qint64 fileSize);

// The characters of text the document read from the device (from its start) holds once its
// internal entities are expanded, counting stopped once it passes stopAbove. References in
// comments, CDATA sections and processing instructions are not expanded; an entity that expands
// beyond the parser's own limit for one entity counts nothing, as the parser refuses it. The
// device is left at its start.
qint64 expandedXmlSize(QIODevice &device, qint64 stopAbove);
