-- The Oracle catalogue the updater reads, for the PostgreSQL stand-in: every object under the
-- name the updater's statements use, so that they run unchanged. Unquoted names fold to lower
-- case here and to upper case in Oracle; the views give the upper-case names Oracle shows.
-- psql variables: logon_user and logon_password, the account the updater logs on with.

create schema sys;
create view sys.all_users as
    select upper(nspname)::varchar(128) as username from pg_namespace;
create view public.all_tables as
    select upper(table_schema)::varchar(128) as owner,
           upper(table_name)::varchar(128) as table_name
      from information_schema.tables;

-- The ERP's register of schema owners. FANTASMA is registered but is no user.
create schema brevant;
create table brevant.cfgdono (cnomedono varchar(30) primary key);
insert into brevant.cfgdono values
    ('ERP01'), ('ERP02'), ('ERPNULL'), ('ERPSEMCFG'), ('ERPNOGRANT'), ('O''HARA'), ('FANTASMA'),
    ('EMPRESA1'), ('EMPRESA2'), ('EMPRESA3');

-- A complete ERP schema, with the e-invoicing service.
create schema erp01;
create table erp01.cfggera (cverscfg varchar(30));
insert into erp01.cfggera values ('1.0.5.169');
create table erp01.solvane_configschema (produto varchar(30), servicoappurl varchar(200));
insert into erp01.solvane_configschema values
    ('BREVANT', 'http://127.0.0.1:8180/platform-api/rest/'),
    ('NUVELIX', 'http://127.0.0.1:8091/nuvelix/');

-- Has the configuration table, but no row for the e-invoicing product.
create schema erp02;
create table erp02.cfggera (cverscfg varchar(30));
insert into erp02.cfggera values ('2.3.0.7');
create table erp02.solvane_configschema (produto varchar(30), servicoappurl varchar(200));
insert into erp02.solvane_configschema values ('BREVANT', 'http://127.0.0.1:8180/platform-api/rest/');

-- The schema the update runs choose: its version names the release they fetch.
create schema empresa1;
create table empresa1.cfggera (cverscfg varchar(30));
insert into empresa1.cfggera values ('10.2.0.1');

-- Two more companies on later releases: a workstation that serves all three moves from one
-- release to the next.
create schema empresa2;
create table empresa2.cfggera (cverscfg varchar(30));
insert into empresa2.cfggera values ('10.2.0.2');
create schema empresa3;
create table empresa3.cfggera (cverscfg varchar(30));
insert into empresa3.cfggera values ('10.2.0.3');

-- A version that is NULL.
create schema erpnull;
create table erpnull.cfggera (cverscfg varchar(30));
insert into erpnull.cfggera values (null);

-- Registered, without CFGGERA.
create schema erpsemcfg;
create table erpsemcfg.cfgcli (ccodcli integer);

-- Registered, with a CFGGERA the logon account may not read.
create schema erpnogrant;
create table erpnogrant.cfggera (cverscfg varchar(30));
insert into erpnogrant.cfggera values ('1.1.1.1');

-- A schema of the database that is not registered.
create schema erpsolto;
create table erpsolto.cfggera (cverscfg varchar(30));
insert into erpsolto.cfggera values ('9.9.9.9');

-- An owner whose name holds a quote.
create schema "o'hara";
create table "o'hara".solvane_configschema (produto varchar(30), servicoappurl varchar(200));

create role :"logon_user" login password :'logon_password';
grant usage on schema sys, brevant, erp01, erp02, empresa1, empresa2, empresa3, erpnull,
    erpsemcfg, erpnogrant, erpsolto, "o'hara" to :"logon_user";
grant select on all tables in schema sys, brevant, erp01, erp02, empresa1, empresa2, empresa3,
    erpnull, erpsemcfg, erpsolto, "o'hara" to :"logon_user";
grant select on public.all_tables to :"logon_user";
