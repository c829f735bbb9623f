// The board's page: the tables read from /api/table, each entry shown with
// a link that watches it in the game (served here under /play/) and one to
// its replay file; and the form that sends a game. Every text from the board
// goes into the page as text, never as markup.
'use strict';
(function () {
  const state = { period: 'all', page: 1, pages: 1 };
  const body = document.querySelector('#table tbody');

  function cell(row, text, cls) {
    const td = document.createElement('td');
    td.textContent = text;
    if (cls) td.className = cls;
    row.appendChild(td);
    return td;
  }

  function link(parent, href, text, download) {
    const a = document.createElement('a');
    a.href = href;
    a.textContent = text;
    if (download) a.setAttribute('download', '');
    parent.appendChild(a);
  }

  function show(data) {
    body.textContent = '';
    for (const e of data.entries) {
      const row = document.createElement('tr');
      cell(row, String(e.place), 'n');
      cell(row, e.name, 'name');
      cell(row, e.score.toLocaleString('en'), 'n');
      cell(row, e.length, 'n');
      cell(row, e.date.replace('T', ' ').replace('Z', ''));
      cell(row, e.program.replace(/^zephra /, ''));
      const links = cell(row, '', 'links');
      if (e.watch) link(links, e.watch, 'Watch');
      link(links, e.replay, 'Replay file', true);
      body.appendChild(row);
    }
    document.getElementById('empty').hidden = data.entries.length > 0;
    state.pages = Math.max(1, data.pages);
    document.getElementById('where').textContent =
      data.total ? 'page ' + data.page + ' of ' + state.pages + ' (' + data.total + ' games)' : '';
    document.getElementById('prev').disabled = state.page <= 1;
    document.getElementById('next').disabled = state.page >= state.pages;
    document.getElementById('since').textContent =
      data.since ? 'since ' + data.since.slice(0, 10) + ', Monday 00:00 UTC' : '';
  }

  function load() {
    fetch('/api/table?period=' + state.period + '&page=' + state.page)
      .then(function (r) { return r.json(); })
      .then(show)
      .catch(function () { document.getElementById('where').textContent = 'The board did not answer.'; });
  }

  for (const b of document.querySelectorAll('#periods button')) {
    b.addEventListener('click', function () {
      state.period = b.dataset.period;
      state.page = 1;
      for (const o of document.querySelectorAll('#periods button'))
        o.setAttribute('aria-pressed', o === b ? 'true' : 'false');
      load();
    });
  }
  document.getElementById('prev').addEventListener('click', function () { state.page--; load(); });
  document.getElementById('next').addEventListener('click', function () { state.page++; load(); });

  const form = document.getElementById('form');
  const answer = document.getElementById('answer');
  form.addEventListener('submit', function (ev) {
    ev.preventDefault();
    answer.className = '';
    answer.textContent = 'Playing your game...';
    fetch('/api/games', { method: 'POST', body: new FormData(form) })
      .then(function (r) { return r.json().then(function (j) { return { ok: r.ok, j: j }; }); })
      .then(function (a) {
        if (!a.ok) throw new Error(a.j.error || 'the board refused the game');
        const e = a.j.entry;
        answer.className = 'good';
        answer.textContent = (a.j.entered ? 'Entered: ' : 'Already on the board: ') + e.name + ', ' +
          e.score.toLocaleString('en') + ' points, place ' + e.place + ' of all time' +
          (a.j.week_place ? ', ' + a.j.week_place + ' this week.' : '.');
        load();
      })
      .catch(function (err) {
        answer.className = 'bad';
        answer.textContent = err.message.charAt(0).toUpperCase() + err.message.slice(1) + '.';
      });
  });

  load();
})();
