-- Files shipped by earlier builds lack this table; a program adds it when it opens one.
-- Messages whose answer's request is out or may be out, recorded before the request goes;
-- the row goes when the reply shows nothing went out, or after the answer's rows are
-- written (at the end of the answer loop, or at the next start after a crash). A message
-- recorded here is never answered again.
CREATE TABLE tbl_int_yanitlanan (
  gelenid INTEGER PRIMARY KEY            -- id of the message in tbl_int_msgbox
);
