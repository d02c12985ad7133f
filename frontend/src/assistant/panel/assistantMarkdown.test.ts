import { describe, expect, it } from 'vitest';
import { renderAssistantMarkdown } from './assistantMarkdown';

const pages = [
  { id: '3f2a-9b', title: 'Plan', icon: '🗺️', pageType: 'document' },
  { id: 'abcd-01', title: '<img src=x onerror="window.__pwned=1">', icon: null, pageType: 'document' },
  { id: 'dbdb-02', title: '', icon: null, pageType: 'database' },
];

function html(text: string): string {
  const div = document.createElement('div');
  div.append(renderAssistantMarkdown(text, pages));
  return div.innerHTML;
}

function chips(text: string) {
  const div = document.createElement('div');
  div.append(renderAssistantMarkdown(text, pages));
  return [...div.querySelectorAll('[data-page-id]')].map((c) => ({
    id: c.getAttribute('data-page-id'),
    title: c.getAttribute('title'),
    text: c.textContent,
  }));
}

describe('assistant markdown', () => {
  it.each([
    ['a bare token', 'Created [[page:3f2a-9b]]'],
    ['a token inside a link', 'Created [Plan]([[page:3f2a-9b]])'],
  ])('shows one chip for %s', (_name, text) => {
    expect(chips(text)).toEqual([{ id: '3f2a-9b', title: 'Plan', text: '🗺️ Plan' }]);
    expect(html(text)).not.toContain('<a');
  });

  it.each([
    ['an unknown page', '[[page:3f2a-ffff]]', { id: '3f2a-ffff', title: 'Untitled', text: '[page] Untitled #3f2a' }],
    [
      'a database page without icon or title',
      '[[page:dbdb-02]]',
      { id: 'dbdb-02', title: 'Untitled', text: '[db] Untitled' },
    ],
  ])('names %s', (_name, text, chip) => {
    expect(chips(text)).toEqual([chip]);
  });

  it('keeps a title holding markup as text', () => {
    const out = html('See [[page:abcd-01]]');
    expect(out).not.toMatch(/<img/);
    expect(chips('See [[page:abcd-01]]')[0]!.text).toBe('[page] <img src=x onerror="window.__pwned=1">');
  });

  it('makes no chip from ids of another shape or tokens in code', () => {
    expect(chips('[[page:"><script>x</script>]] and `[[page:3f2a-9b]]`')).toEqual([]);
  });

  it.each([
    ['a script', '<script>window.__pwned=1</script>hello', /<script/],
    ['an error handler', '<img src="x" onerror="window.__pwned=1">', /onerror|<img/],
    ['a remote image', '![t](https://tracker.example/p.png?d=secret)', /<img/],
    ['a script link', '[x](javascript:alert(1))', /javascript:/],
    ['a frame', '<iframe src="https://example.com"></iframe>', /iframe/],
    ['a style', '<p style="position:fixed">x</p><style>*{}</style>', /style/],
    ['a form action', '<button formaction="https://e.example">x</button>', /formaction/],
    ['a made-up chip', '<span data-page-id="3f2a-9b">x</span>', /data-page-id/],
  ])('drops %s', (_name, text, pattern) => {
    expect(html(text)).not.toMatch(pattern);
  });

  it('keeps ordinary markdown, links leaving the application', () => {
    const out = html(
      '# T\n\n**b** *i* ~~s~~\n\n- [x] done\n\n| a | b |\n| - | - |\n| 1 | 2 |\n\n[site](https://example.com) line\nbreak',
    );
    expect(out).toContain('<h1>T</h1>');
    expect(out).toContain('<strong>b</strong>');
    expect(out).toContain('<del>s</del>');
    expect(out).toMatch(/<input[^>]*type="checkbox"/);
    expect(out).toContain('<table>');
    expect(out).toContain('href="https://example.com" target="_blank" rel="noopener noreferrer"');
    expect(out).toContain('<br>');
  });
});
