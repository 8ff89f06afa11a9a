-- Files shipped by earlier builds lack this table; a program adds it when it opens one.
-- Messages the answer loop has still to decide on: a row is made with the message, in the
-- transaction that stores it, when the answer mode answers and a gateway user is set, and
-- goes when the loop has decided (answered it, or found that it gets no answer). What a stop
-- or a crash left here is answered at the next start; nothing else is.
CREATE TABLE tbl_int_bekleyen (
  gelenid INTEGER PRIMARY KEY,           -- id of the message in tbl_int_msgbox
  karar   INTEGER NOT NULL DEFAULT 0     -- 1: decided while the message waited in the journal
);
