SET TERM ^ ;
CREATE PROCEDURE P AS BEGIN INSERT INTO T VALUES ('x;y'); END^
SET TERM ; ^
select q'{a;b}', x'41', _UTF8'c' from t; -- c
/* d */ INPUT 'x.sql';
