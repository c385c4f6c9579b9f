-- The next release of the language database, for the demo download location. Applied by
-- the sqlite3 shell to a copy of the shipped Data/TW.mdb (the download's data/tw.mdb):
--     cp build/program/Data/TW.mdb DOWNLOAD/data/tw.mdb
--     sqlite3 DOWNLOAD/data/tw.mdb < demo/download/next_release.sql
-- It brings a new table, a new column, a wider column, a changed index, new and changed
-- rows and one new template, so that an update run from the demo location shows each of
-- its data steps at work.
BEGIN TRANSACTION;

-- New table: the terminal an airline uses at an airport.
CREATE TABLE AirportTerminal (
    airport  VARCHAR(5) NOT NULL,
    air_no   VARCHAR(3) NOT NULL,
    terminal VARCHAR(10),
    PRIMARY KEY (airport, air_no)
);
INSERT INTO AirportTerminal VALUES ('TPE', 'CI', '1'), ('TPE', 'BR', '2'), ('HKG', 'CX', '1');

-- New column: the continent of an airport.
ALTER TABLE CityCode ADD COLUMN continent VARCHAR(2);
UPDATE CityCode SET continent = 'AS' WHERE code IN ('TPE', 'TSA', 'KHH', 'RMQ', 'TNN');

-- Wider column: English meal names of up to 200 characters (a rebuild in SQLite).
CREATE TABLE Meal_next (
    code  VARCHAR(5) NOT NULL PRIMARY KEY,
    ename VARCHAR(200),
    cname VARCHAR(100)
);
INSERT INTO Meal_next (code, ename, cname) SELECT code, ename, cname FROM Meal;
DROP TABLE Meal;
ALTER TABLE Meal_next RENAME TO Meal;

-- Changed index: placeholders in sno order, then by kind.
DROP INDEX Params_sno;
CREATE INDEX Params_sno ON Params (sno, kind);

-- New and changed rows.
INSERT INTO AirLines (air_no, ename, cname, airsno, tktno) VALUES ('BX', 'Air Busan', '釜山航空', 'BX', '982');
UPDATE Meal SET ename = 'Vegan meal (no animal products, no honey)' WHERE code = 'VGML';
INSERT INTO Ssr (code, ename, cname) VALUES ('ESAN', 'Emotional support animal in cabin', '情緒支持動物隨行');

-- New template: a one-page flight summary in English.
INSERT INTO Template (sno, name, lang, kind, ext, nolist, font_size, bands, header, detail, ticket_header, ticket, ticket_footer, hotel, car, footer) VALUES (
'007', 'Flight summary (English)', 'e', '1', 'HTML', 0, '10', 'header,detail,footer',
-- header
'<div lang="en"><h3>@COMPANY_E</h3><p>Booking ref @PNR &nbsp; @DATE_E</p><p>@NAME_BR</p><table>',
-- detail
'<tr><td>@DTE-DD @DTE-MM_E</td><td>@ALFLT</td><td>@OCN_E @DEPT</td><td>@DCN_E @ARR@IND_E</td><td>@STATUS_E</td></tr>',
-- ticket_header
'',
-- ticket
'',
-- ticket_footer
'',
-- hotel
'',
-- car
'',
-- footer
'</table><p>@COMPANY_E &nbsp; Tel @PHONE</p></div>'
);

COMMIT;
