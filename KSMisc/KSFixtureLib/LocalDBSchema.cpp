/*
 * Defines the schema statements the header declares, with each array's size matching its
 * declaration; stored files are checked against this text word for word, so any edit to a string
 * changes what a file must match.
 */
#include "KSFixtureLib/LocalDBSchema.h"

namespace lxe::localdb {

// Run in this order so each referenced table exists before a table names it; deleting a modes row
// cascades to its attr rows, and deleting an attr row cascades to its wheels rows.
char const* const kCreateTables[7] = {
    "create table manufacturer (id int primary key, name varchar(255))",
    "create table fixture (id int primary key, name varchar(255), guid varchar(40), flags int, "
    "manufacturer_id int, "
    "format int, nmodes int, version int,modver int,data blob, foreign key(manufacturer_id) references "
    "manufacturer(id))",
    "create table fixtureclass (id int primary key, name varchar(255))",
    "create table modes (id integer primary key AUTOINCREMENT, fixture_id int, name varchar(255), mode "
    "int,ndmx "
    "int,foreign key(fixture_id) references fixture(id))",
    "create table attr (id integer primary key AUTOINCREMENT, mode_id int, type int, name varchar(255), "
    "num_channels int, coarse_chan int, fine_chan int, value_range_min int, value_range_max int, foreign "
    "key(mode_id) references modes(id) on delete cascade)",
    "create table wheels (attr_id int, name varchar(255), range_start int, range_end int, color int, "
    "cef_command "
    "int, foreign key(attr_id) references attr(id) on delete cascade)",
    "create table globals (id integer primary key AUTOINCREMENT, schema_version int)",
};

// Each uses if not exists, so running them on a file that already has them does nothing.
char const* const kCreateIndexes[3] = {
    "create index if not exists modes_fixture_id on modes(fixture_id)",
    "create index if not exists fixture_manufacturer_id on fixture(manufacturer_id)",
    "create index if not exists fixture_guid on fixture(guid)",
};

char const* const kCreateAttrIndex = "create index if not exists attr_mode_id on attr(mode_id)";
char const* const kCreateWheelsIndex = "create index if not exists wheels_attr_id on wheels(attr_id)";

// Neither attr nor wheels is listed, since prebuilt files may lack them.
char const* const kRequiredTables[5] = {"manufacturer", "fixture", "fixtureclass", "modes", "globals"};

} // namespace lxe::localdb
