-- Language database (Data/TW.mdb, Data/EN.mdb): the tables that translate the codes of a
-- booking into English and Chinese texts, the placeholder descriptions and the templates.
-- Lookups compare whole values with the default (case-sensitive) collation.

-- Airlines. For every booking class letter X the column XE holds the English and XC the
-- Chinese name of that class for this airline.
CREATE TABLE AirLines (
    air_no VARCHAR(3) NOT NULL PRIMARY KEY,
    ename  VARCHAR(100),
    cname  VARCHAR(100),
    airsno VARCHAR(5),
    tktno  VARCHAR(3),
    AE VARCHAR(100),
    AC VARCHAR(100),
    BE VARCHAR(100),
    BC VARCHAR(100),
    CE VARCHAR(100),
    CC VARCHAR(100),
    DE VARCHAR(100),
    DC VARCHAR(100),
    EE VARCHAR(100),
    EC VARCHAR(100),
    FE VARCHAR(100),
    FC VARCHAR(100),
    GE VARCHAR(100),
    GC VARCHAR(100),
    HE VARCHAR(100),
    HC VARCHAR(100),
    IE VARCHAR(100),
    IC VARCHAR(100),
    JE VARCHAR(100),
    JC VARCHAR(100),
    KE VARCHAR(100),
    KC VARCHAR(100),
    LE VARCHAR(100),
    LC VARCHAR(100),
    ME VARCHAR(100),
    MC VARCHAR(100),
    NE VARCHAR(100),
    NC VARCHAR(100),
    OE VARCHAR(100),
    OC VARCHAR(100),
    PE VARCHAR(100),
    PC VARCHAR(100),
    QE VARCHAR(100),
    QC VARCHAR(100),
    RE VARCHAR(100),
    RC VARCHAR(100),
    SE VARCHAR(100),
    SC VARCHAR(100),
    TE VARCHAR(100),
    TC VARCHAR(100),
    UE VARCHAR(100),
    UC VARCHAR(100),
    VE VARCHAR(100),
    VC VARCHAR(100),
    WE VARCHAR(100),
    WC VARCHAR(100),
    XE VARCHAR(100),
    XC VARCHAR(100),
    YE VARCHAR(100),
    YC VARCHAR(100),
    ZE VARCHAR(100),
    ZC VARCHAR(100)
);

-- Airports and metropolitan city codes.
CREATE TABLE CityCode (
    code       VARCHAR(5) NOT NULL PRIMARY KEY,
    ename      VARCHAR(100),
    cname      VARCHAR(100),
    cityname_e VARCHAR(50),
    cityname_c VARCHAR(50),
    Country    VARCHAR(2),
    City       VARCHAR(5),
    TimeZone   VARCHAR(40)
);

-- Code tables of the shape code, ename, cname.
CREATE TABLE aircraft (
    code VARCHAR(5) NOT NULL PRIMARY KEY,
    ename VARCHAR(100),
    cname VARCHAR(100)
);
CREATE TABLE CarVendor (
    code VARCHAR(3) NOT NULL PRIMARY KEY,
    ename VARCHAR(50),
    cname VARCHAR(50)
);
CREATE TABLE Meal (
    code VARCHAR(5) NOT NULL PRIMARY KEY,
    ename VARCHAR(100),
    cname VARCHAR(100)
);
-- Arrival-day indicator: the day difference plus 2 ("2" same day, "3" next day).
CREATE TABLE Daydef (
    code VARCHAR(2) NOT NULL PRIMARY KEY,
    ename VARCHAR(50),
    cname VARCHAR(50)
);
CREATE TABLE Ssr (
    code VARCHAR(5) NOT NULL PRIMARY KEY,
    ename VARCHAR(100),
    cname VARCHAR(100)
);

-- Code tables of the shape key, edes, cdes.
CREATE TABLE HtlStatus (
    status VARCHAR(5) NOT NULL PRIMARY KEY,
    edes VARCHAR(100),
    cdes VARCHAR(100)
);
CREATE TABLE CarStatus (
    status VARCHAR(5) NOT NULL PRIMARY KEY,
    edes VARCHAR(100),
    cdes VARCHAR(100)
);
CREATE TABLE SeatStatus (
    status VARCHAR(5) NOT NULL PRIMARY KEY,
    edes VARCHAR(100),
    cdes VARCHAR(100)
);
CREATE TABLE SeatDes (
    status VARCHAR(5) NOT NULL PRIMARY KEY,
    edes VARCHAR(100),
    cdes VARCHAR(100)
);
CREATE TABLE MealStatus (
    status VARCHAR(5) NOT NULL PRIMARY KEY,
    edes VARCHAR(100),
    cdes VARCHAR(100)
);
-- Car type: one row per position of the vehicle code, keyed by the position digit
-- followed by the letter at that position ("1E" economy, "3A" automatic).
CREATE TABLE CarType (
    code VARCHAR(2) NOT NULL PRIMARY KEY,
    edes VARCHAR(100),
    cdes VARCHAR(100)
);
-- Room type: the first three characters of the hotel rate code.
CREATE TABLE RoomType (
    code VARCHAR(6) NOT NULL PRIMARY KEY,
    edes VARCHAR(100),
    cdes VARCHAR(100)
);

-- Fixed words (kind "system") and the placeholder catalogue of the template editor
-- (every other kind), ordered by sno.
CREATE TABLE Params (
    sno   VARCHAR(3),
    kind  VARCHAR(20) NOT NULL,
    code  VARCHAR(50) NOT NULL,
    ename VARCHAR(255),
    cname VARCHAR(255),
    PRIMARY KEY (kind, code)
);
CREATE INDEX Params_sno ON Params (sno);

-- Itinerary templates; the primary key also gives the sno order.
CREATE TABLE Template (
    sno           VARCHAR(3) NOT NULL PRIMARY KEY,
    name          VARCHAR(100),
    lang          VARCHAR(1),
    kind          VARCHAR(1),
    ext           VARCHAR(4) DEFAULT 'HTML',
    nolist        INTEGER DEFAULT 0,
    font_size     VARCHAR(3),
    bands         VARCHAR(100),
    header        TEXT,
    detail        TEXT,
    ticket_header TEXT,
    ticket        TEXT,
    ticket_footer TEXT,
    hotel         TEXT,
    car           TEXT,
    footer        TEXT
);
