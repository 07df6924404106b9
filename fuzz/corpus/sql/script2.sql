select 1/* one */E1 from rdb$database;
select q' a ' from t -- xselect 2;
