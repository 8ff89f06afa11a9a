#pragma once

// The interactive service's list of new messages ("REC UNREAD") as the answer cycle reads it.

#include <QString>
#include <QVector>

// The messages of a list reply, in document order: the text of the i-th "//msgbody" node with
// the text of the i-th "//gsmno" node ("" when there are fewer numbers), both untrimmed.
// A reply that is not well-formed (cut off, a broken byte, stalled) still gives the messages
// that were whole before the parser stopped: pairs of a "msgbody" and a "gsmno" element whose
// end tags both came, up to the first pair that is not whole. A NUL character (where the
// parser stops reading) is dropped when the reply without it gives more messages.
struct GathwinMessage {
    QString gsmno;
    QString msgbody;
};
struct GathwinList {
    bool wellFormed = false;
    QString error; // the parser's description when not well-formed
    QVector<GathwinMessage> messages;
    bool nulDropped = false; // the messages are those of the reply without its NUL characters
};
GathwinList ParseGathwinList(const QString &reply);
